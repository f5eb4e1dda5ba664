// Byte order and bit fields (platform-free).
//
//   swapGroups()     the one loop behind both swaps, direction chosen for
//                    overlap; words forwards eight or four at a time
//   swapBytes16/32   its two widths
//   mirrorBitField   bit mirror of each byte of a 16-bit field
#include "util/byteorder_core.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qelvm {

namespace {

// Reverses the bytes of each whole `width`-byte group of the first count
// bytes.  Each group is read in full before it is written; walking from the
// last group down when dst starts above src inside src's range (from the
// first group up otherwise) means no group is overwritten before it is read.
template <unsigned width>
void swapGroups(const void *src, void *dst, unsigned count) {
  const unsigned groups = count / width;
  const auto *s = static_cast<const unsigned char *>(src);
  auto *d = static_cast<unsigned char *>(dst);
  const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(s);
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(d);
  const bool backwards = to > from && to - from < count;
  unsigned n = 0;
  if constexpr (width == 2) {
    // Forwards, 16 or 8 bytes per step: each step reads its bytes
    // before writing them, and a destination at or below the source never
    // reaches bytes not yet read.  The codec swaps whole chunks in place.
    if (!backwards) {
#if defined(__SSE2__)
      // Eight words at a time where SSE2 is there (the DLL's baseline).
      for (; n + 8 <= groups; n += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 2 * n));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 2 * n),
                         _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
      }
#endif
      for (; n + 4 <= groups; n += 4) {
        std::uint64_t v;
        std::memcpy(&v, s + 2 * n, 8);
        v = (v & 0x00FF00FF00FF00FFull) << 8 | (v >> 8 & 0x00FF00FF00FF00FFull);
        std::memcpy(d + 2 * n, &v, 8);
      }
    }
  }
  unsigned char group[width];
  for (; n < groups; ++n) {
    const unsigned i = (backwards ? groups - 1 - n : n) * width;
    std::memcpy(group, s + i, width);
    for (unsigned k = 0; k < width; ++k) d[i + k] = group[width - 1 - k];
  }
}

constexpr unsigned char mirrorByte(unsigned char b) {
  b = static_cast<unsigned char>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<unsigned char>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<unsigned char>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

}  // namespace

void swapBytes16(const void *src, void *dst, unsigned count) { swapGroups<2>(src, dst, count); }

void swapBytes32(const void *src, void *dst, unsigned count) { swapGroups<4>(src, dst, count); }

void mirrorBitField(VMWord *field) {
  unsigned char bytes[2];
  std::memcpy(bytes, field, 2);  // the field need not be aligned
  bytes[0] = mirrorByte(bytes[0]);
  bytes[1] = mirrorByte(bytes[1]);
  std::memcpy(field, bytes, 2);
}

}  // namespace qelvm
