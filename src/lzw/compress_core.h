// LZW compressor core: one strip in, one self-contained stream out.
// Platform-free (plain pointers and lengths); the exported edge in
// compress.cpp owns the memory blocks and the locks.
//
//   estimate()   the size allowance E(n) for strips of up to n bytes
//   makeCodes()  pass 1: the strip's codes, clear and end codes included
//   packCodes()  pass 2: the codes packed into the stream's bytes
#pragma once

#include <cstdint>

#include "qelvm32.h"

namespace qelvm::lzw {

// One node per code 0-4095; the children of a node form a binary search
// tree on their byte, reached through child and then lower/higher links.
// Code 0 is never a child, so 0 means "no link".
struct DictNode {
  std::uint8_t byte;
  std::uint8_t unused;
  std::uint16_t child;
  std::uint16_t lower;
  std::uint16_t higher;
};
static_assert(sizeof(DictNode) == 8);

constexpr unsigned kDictNodes = 4096;
constexpr std::uint32_t kDictBytes = kDictNodes * sizeof(DictNode);  // 32768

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

// Pass 1.  Resets dict (kDictNodes nodes), then writes the strip's codes
// into codes[0 .. *count).  VME_LZWLIMIT if codeRoom could be too small for
// the strip (nothing written) or a child search passes 1000 sibling links
// (which cannot happen: a node has at most 256 children, with distinct bytes).
VMError makeCodes(DictNode *dict, const std::uint8_t *data, std::uint32_t length,
                  std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count);

// Pass 2.  Packs codes[0 .. count) into out as 16-bit words, then reverses
// the bytes of every word so that out holds the stream in its byte order; a
// stream of odd length is followed by a 0 byte.  *streamLength receives the
// stream's length in bytes.  VME_LZWLIMIT if a code would need more than 12
// bits, the words do not fit in outRoom bytes or the stream would pass
// 65535 bytes; out is then undefined.
VMError packCodes(const std::uint16_t *codes, std::uint32_t count, std::uint8_t *out,
                  std::uint32_t outRoom, std::uint32_t *streamLength);

}  // namespace qelvm::lzw
