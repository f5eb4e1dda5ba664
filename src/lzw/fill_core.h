// n bytes of one value, in wide stores: the decompressor fills runs with it
// and the compressor clears its dictionary.  With SSE2 (the DLL's baseline)
// it is its own loop, since the C library a 32-bit Windows program gets is
// slower than this for blocks the size of a strip (libtiff's decoder, with
// which the codec is measured, has glibc's memset).
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qelvm::lzw {

inline void fillBytes(std::uint8_t *to, std::uint8_t byte, std::uint32_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i v = _mm_set1_epi8(static_cast<char>(byte));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), v);
    // Aligned stores from the first boundary on; the last 16 bytes again,
    // unaligned, so that exactly n bytes are written.
    std::uint8_t *p = to + 16 - (reinterpret_cast<std::uintptr_t>(to) & 15);
    std::uint8_t *const last = to + n - 16;
    for (; p + 64 <= last; p += 64) {
      _mm_store_si128(reinterpret_cast<__m128i *>(p), v);
      _mm_store_si128(reinterpret_cast<__m128i *>(p + 16), v);
      _mm_store_si128(reinterpret_cast<__m128i *>(p + 32), v);
      _mm_store_si128(reinterpret_cast<__m128i *>(p + 48), v);
    }
    for (; p < last; p += 16) _mm_store_si128(reinterpret_cast<__m128i *>(p), v);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(last), v);
    return;
  }
  // Short runs in two overlapping stores (a loop here would become a call).
  const std::uint64_t eight = 0x0101010101010101u * byte;
  if (n >= 8) {
    std::memcpy(to, &eight, 8);
    std::memcpy(to + n - 8, &eight, 8);
  } else if (n >= 4) {
    std::memcpy(to, &eight, 4);
    std::memcpy(to + n - 4, &eight, 4);
  } else {
    for (std::uint32_t i = 0; i < n; ++i) to[i] = byte;
  }
#else
  std::memset(to, byte, n);
#endif
}

}  // namespace qelvm::lzw
