/*
 * Maps bytes through a table, filters out those a file name may not hold, and writes the kept ones
 * into a path.
 */
#include "lang/translate_core.h"

#include <cstring>

namespace qelvm::lang {

void translateBytes(const unsigned char *table, const void *src, void *dst, std::size_t count) {
  const unsigned char *in = static_cast<const unsigned char *>(src);
  unsigned char *out = static_cast<unsigned char *>(dst);
  for (std::size_t i = 0; i < count; ++i) out[i] = table[in[i]];  // in place too: each byte once
}

bool nameByteAllowed(unsigned char byte) {
  static const char kExcluded[] = "\\\"/:|<>?*";
  // Being unsigned, bytes from 0x80 up pass the control-character test.
  return byte >= 32 && std::memchr(kExcluded, byte, sizeof kExcluded - 1) == nullptr;
}

// Writes no terminator, so callers must use the returned count.
std::size_t keepNameBytes(const char *src, std::size_t length, char *out, std::size_t room) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < length && kept < room; ++i) {
    if (nameByteAllowed(static_cast<unsigned char>(src[i]))) out[kept++] = src[i];
  }
  return kept;
}

std::size_t placeName(char *path, std::size_t pathRoom, std::size_t at, const char *name,
                      std::size_t length) {
  // Needs at below pathRoom, or the subtraction wraps; with 260 and 250, a 12-byte name is cut to
  // 9.
  std::size_t fits = pathRoom - 1 - at;  // room before the terminator
  if (length > fits) length = fits;
  std::memcpy(path + at, name, length);
  path[at + length] = '\0';
  return length;
}

}  // namespace qelvm::lang
