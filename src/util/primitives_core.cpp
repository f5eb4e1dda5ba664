// String and memory primitives (platform-free).  The ones that are exactly
// the standard routine (fill, overlapping copy, length, copy, bounded copy, append) need no
// core of their own: the edge calls the C library directly.
#include "util/primitives_core.h"

#include <cstring>

namespace qelvm {

void fillWords(void *dest, VMWord value, VMDWord count) {
  const unsigned char word[2] = {static_cast<unsigned char>(value),
                                 static_cast<unsigned char>(value >> 8)};
  auto *d = static_cast<unsigned char *>(dest);
  for (VMDWord i = 0; i < count; ++i, d += 2) std::memcpy(d, word, 2);
}

VMLong compareBytes(const void *a, const void *b, VMDWord count) {
  if (count == 0) return 0;
  const int r = std::memcmp(a, b, count);
  return r < 0 ? -1 : r > 0;
}

VMShort compareStringsN(const char *a, const char *b, VMWord count) {
  const auto *x = reinterpret_cast<const unsigned char *>(a);
  const auto *y = reinterpret_cast<const unsigned char *>(b);
  for (unsigned i = 0; i < count; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    if (x[i] == 0) return 0;
  }
  return 0;
}

}  // namespace qelvm
