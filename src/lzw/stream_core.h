// The LZW stream: what the compressor writes and the decompressor reads.
//
// A stream is a run of codes packed most significant bit first, with no
// header: clear code first, end code last, the last byte filled with zero
// bits.  Codes 0-255 stand for their byte, 258-4095 for dictionary strings.
//
// The width quirk (the same as the TIFF flavour of LZW): the width is a
// function of the number of codes written since the last clear code, not of
// the values.  Counting from next = 258 and widening when next reaches the
// limit makes every width change happen one code "early": the 255th code
// after a clear code is the first of 10 bits, the 767th of 11, the 1791st
// of 12.  Our compressor writes a clear code as the 3838th (after entry
// 4093); other encoders go on at 12 bits a little longer, which the
// decompressor reads (expand_core.h).
#pragma once

#include <cstdint>

namespace qelvm::lzw {

constexpr std::uint16_t kClearCode = 256;
constexpr std::uint16_t kEndCode = 257;
constexpr std::uint16_t kFirstEntry = 258;  // first dictionary string
constexpr std::uint16_t kLastEntry = 4093;  // last one a generation defines
constexpr unsigned kMinWidth = 9;
constexpr unsigned kMaxWidth = 12;

// The width of the code that defines entry `next`: one bit more each time
// the entry after the next would need it (the format's early change), never
// more than 12.
inline unsigned widthFor(unsigned next) {
  return next < 511 ? 9 : next < 1023 ? 10 : next < 2047 ? 11 : 12;
}

// The width counters of the format: next counts codes from 258 after each
// clear code; the width grows by one bit when next reaches limit.
struct WidthCounter {
  unsigned next = kFirstEntry;
  unsigned width = kMinWidth;
  unsigned limit = 1u << kMinWidth;

  void clear() { *this = WidthCounter{}; }
  // Counts one code other than the clear code; false once the width would
  // pass 12 bits.
  bool count() {
    if (++next == limit) {
      ++width;
      limit <<= 1;
    }
    return width <= kMaxWidth;
  }
};

}  // namespace qelvm::lzw
