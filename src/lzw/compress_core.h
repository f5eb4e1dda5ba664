// LZW compressor core: one strip in, one self-contained stream out.
// Platform-free (plain pointers and lengths); the exported edge in
// compress.cpp owns the memory blocks and the locks.
//
//   estimate()       the size allowance E(n) for strips of up to n bytes
//   compressStrip()  the strip's stream, packed as its codes are found
//   makeCodes()      the same codes as a list (clear and end codes included)
//   packCodes()      a list of codes packed into a stream
#pragma once

#include <cstdint>

#include "qelvm32.h"

namespace qelvm::lzw {

// The dictionary is a hash table of 8192 slots, in 4096 pairs, over
// (prefix code, byte) keys: ((prefix << 8 | byte) + 1) << 12 | code, 0 for
// an empty slot.  A generation defines at most 3836 entries, so the table
// is never more than 47% full.
using DictSlot = std::uint32_t;
constexpr unsigned kDictSlots = 8192;
constexpr std::uint32_t kDictBytes = kDictSlots * sizeof(DictSlot);  // 32768

// The largest strip a state can be opened for: E(23309) = 32766 is the last
// estimate within 32767.
constexpr std::uint32_t kMaxStrip = 23309;
constexpr std::uint32_t kMaxEstimate = 32767;

// E(n) in bytes: one code per input byte at the widths of the format, plus a
// clear code per generation and the end code.  Exact for every 32-bit n.
std::uint64_t estimate(std::uint32_t n);

// The most codes makeCodes() can write for a strip of `length` bytes (at
// most E(length) for every strip within kMaxStrip).
std::uint64_t maxCodes(std::uint32_t length);

// The stream of a strip, written to out as it is made (dict: kDictSlots
// slots, reset here).  A stream of odd length is followed by a 0 byte.
// *streamLength receives the stream's length in bytes.  VME_LZWLIMIT if the
// stream and that byte do not fit in outRoom bytes or the stream would pass
// 65535 bytes (neither happens for a strip within kMaxStrip and an outRoom
// of E + 2); out is then undefined and *streamLength untouched.
VMError compressStrip(DictSlot *dict, const std::uint8_t *data, std::uint32_t length,
                      std::uint8_t *out, std::uint32_t outRoom, std::uint32_t *streamLength);

// The codes of the same stream, into codes[0 .. *count).  VME_LZWLIMIT if
// codeRoom could be too small for the strip (nothing written).
VMError makeCodes(DictSlot *dict, const std::uint8_t *data, std::uint32_t length,
                  std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count);

// Packs codes[0 .. count), up to the end code (written in any case), into
// out at the widths of the format; a stream of odd length is followed by a
// 0 byte.  VME_LZWLIMIT if a code would need more than 12 bits, the bytes do
// not fit in outRoom or the stream would pass 65535 bytes; out is then
// undefined.
VMError packCodes(const std::uint16_t *codes, std::uint32_t count, std::uint8_t *out,
                  std::uint32_t outRoom, std::uint32_t *streamLength);

}  // namespace qelvm::lzw
