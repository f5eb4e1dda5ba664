/*
 * Walks a block's entries from the first, since their lengths vary and only the counts lead
 * onward.
 */
#include "lang/strtable_core.h"

namespace qelvm::lang {

bool findStringEntry(const void *block, std::size_t bytes, unsigned index, std::size_t *offset,
                     std::size_t *units) {
  if (index >= kStringsPerBlock) return false;
  const unsigned char *b = static_cast<const unsigned char *>(block);
  std::size_t pos = 0;  // the count of entry i
  for (unsigned i = 0;; ++i) {
    if (bytes - pos < 2) return false;  // pos <= bytes holds throughout
    std::size_t count = b[pos] | static_cast<std::size_t>(b[pos + 1]) << 8;
    std::size_t left = bytes - pos - 2;
    // Halving left avoids overflow from doubling count; a count of 3 needs 6 bytes left.
    if (count > left / 2) return false;
    if (i == index) {
      *offset = pos + 2;
      *units = count;
      return true;
    }
    // An empty entry still advances 2.
    pos += 2 + 2 * count;
  }
}

}  // namespace qelvm::lang
