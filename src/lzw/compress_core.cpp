// LZW compressor core.
//
//   1. Size estimate
//   2. Pass 1: the dictionary and the codes
//   3. Pass 2: packing
#include "lzw/compress_core.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lzw/stream.h"
#include "util/byteorder.h"

namespace qelvm::lzw {

// ---------------------------------------------------------------------------
// 1. Size estimate

namespace {

// Bits of one full round of 3838 codes (254 at 9 bits, 512 at 10, 1024 at 11,
// 2048 at 12) and the clear code that closes it.
constexpr std::uint32_t kRoundBytes = 254 + 512 + 1024 + 2048;
constexpr std::uint64_t kRoundBits = 254 * 9 + 512 * 10 + 1024 * 11 + 2048 * 12 + 12;

}  // namespace

std::uint64_t estimate(std::uint32_t n) {
  std::uint64_t bits = std::uint64_t{n / kRoundBytes} * kRoundBits;
  std::uint32_t rest = n % kRoundBytes;
  if (rest != 0) {
    static constexpr struct { std::uint32_t count, width; } kSteps[] = {
        {254, 9}, {512, 10}, {1024, 11}, {2048, 12}};
    for (const auto &step : kSteps) {
      std::uint32_t take = rest < step.count ? rest : step.count;
      bits += std::uint64_t{take} * step.width;
      rest -= take;
    }
    bits += 12;
  }
  bits += 12;  // the end code
  return (bits + 7) / 8;
}

// Every input byte yields at most one code; each new generation costs one
// more (its clear code) and needs at least 3837 bytes; then the first clear
// code and the end code.
std::uint64_t maxCodes(std::uint32_t length) {
  return std::uint64_t{length} + 2 + length / 3837;
}

// ---------------------------------------------------------------------------
// 2. Pass 1

namespace {

// A node read at once, as the host's words suit best: one little-endian
// 8-byte value on 64-bit hosts (byte in bits 0-7, child 16-31, lower 32-47,
// higher 48-63), two 4-byte halves on 32-bit ones, where 64-bit shifts are
// dear.  Which link a search step takes is a coin toss on most data, so
// link() chooses without a branch: a mispredicted branch per step costs
// more than the whole step.
static_assert(std::endian::native == std::endian::little);
static_assert(offsetof(DictNode, child) == 2 && offsetof(DictNode, lower) == 4 &&
              offsetof(DictNode, higher) == 6);

#if UINTPTR_MAX > 0xFFFFFFFFu
struct NodeBits {
  std::uint64_t v;
  explicit NodeBits(const DictNode *n = nullptr) : v(0) {
    if (n) std::memcpy(&v, n, 8);
  }
  unsigned byte() const { return v & 0xFF; }
  unsigned child() const { return (v >> 16) & 0xFFFF; }
  // By mask: compilers for 64-bit hosts make a branch of a conditional here.
  unsigned link(bool higher) const {
    const unsigned mask = 0u - static_cast<unsigned>(higher);
    const unsigned lower = (v >> 32) & 0xFFFF, upper = static_cast<unsigned>(v >> 48);
    return (lower & ~mask) | (upper & mask);
  }
};
#else
struct NodeBits {
  std::uint32_t head = 0, links = 0;  // byte | child << 16, lower | higher << 16
  explicit NodeBits(const DictNode *n = nullptr) {
    if (n) {
      std::memcpy(&head, n, 4);
      std::memcpy(&links, &n->lower, 4);
    }
  }
  unsigned byte() const { return head & 0xFF; }
  unsigned child() const { return head >> 16; }
  // A conditional move here.
  unsigned link(bool higher) const { return higher ? links >> 16 : links & 0xFFFF; }
};
#endif

// The child of `parent` (its node loaded as parentNode) for byte c, with its
// node in *found; or 0, with *link at the zero link where that child would
// hang.  The search starts at the first child and follows the lower or
// higher link by the comparison.  Siblings have distinct bytes, so it
// follows at most 255 links: the limit of 1000 is never reached.
inline unsigned findChild(DictNode *dict, unsigned parent, NodeBits parentNode, unsigned c,
                          NodeBits *found, std::uint16_t **link) {
  unsigned at = parentNode.child();
  if (at == 0) {
    *link = &dict[parent].child;
    return 0;
  }
  for (;;) {
    const NodeBits node(&dict[at]);
    const unsigned byte = node.byte();
    if (byte == c) {
      *found = node;
      return at;
    }
    const bool higher = c > byte;
    const unsigned to = node.link(higher);
    if (to == 0) {
      *link = higher ? &dict[at].higher : &dict[at].lower;
      return 0;
    }
    at = to;
  }
}

void resetDictionary(DictNode *dict) {
  std::memset(dict, 0, kDictBytes);
  for (unsigned i = 0; i < 256; ++i) dict[i].byte = static_cast<std::uint8_t>(i);
}

}  // namespace

VMError makeCodes(DictNode *dict, const std::uint8_t *data, std::uint32_t length,
                  std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count) {
  if (maxCodes(length) > codeRoom) return VME_LZWLIMIT;

  std::uint16_t *out = codes;
  resetDictionary(dict);
  *out++ = kClearCode;
  unsigned next = kFirstEntry;
  const std::uint8_t *end = data + length;

  // The current string's node is kept loaded, so that extending it costs
  // one node read per node visited.
  while (data != end) {
    // No current string: the next byte starts one.
    unsigned current = *data++;
    NodeBits currentNode(&dict[current]);
    for (;;) {
      if (data == end) {
        *out++ = static_cast<std::uint16_t>(current);
        break;
      }
      const std::uint8_t c = *data++;
      std::uint16_t *link;
      NodeBits node;
      if (const unsigned at = findChild(dict, current, currentNode, c, &node, &link)) {
        current = at;
        currentNode = node;
        continue;
      }
      *link = static_cast<std::uint16_t>(next);
      dict[next].byte = c;
      *out++ = static_cast<std::uint16_t>(current);
      current = c;
      currentNode = NodeBits(&dict[c]);
      if (++next == kLastEntry + 1) {
        // Entry 4093 is defined: end the generation with the unmatched byte
        // and start afresh; the following byte begins a new string.
        *out++ = static_cast<std::uint16_t>(current);
        resetDictionary(dict);
        *out++ = kClearCode;
        next = kFirstEntry;
        break;
      }
    }
  }
  *out++ = kEndCode;
  *count = static_cast<std::uint32_t>(out - codes);
  return 0;
}

// ---------------------------------------------------------------------------
// 3. Pass 2

VMError packCodes(const std::uint16_t *codes, std::uint32_t count, std::uint8_t *out,
                  std::uint32_t outRoom, std::uint32_t *streamLength) {
  // acc holds `pending` (< 16) bits not yet stored, in its low bits; each
  // word takes the 16 oldest bits.  Words are stored in host order with the
  // earlier bits in their high byte and reversed at the end.
  std::uint32_t acc = 0;
  unsigned pending = 0;
  std::uint32_t words = 0;
  const std::uint32_t wordRoom = outRoom / 2;
  WidthCounter width;

  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned code = codes[i];
    acc = (acc << width.width) | code;
    pending += width.width;
    if (pending >= 16) {
      if (words == wordRoom) return VME_LZWLIMIT;
      pending -= 16;
      const std::uint16_t word = static_cast<std::uint16_t>(acc >> pending);
      std::memcpy(out + 2 * words++, &word, 2);
    }
    if (code == kClearCode) {
      width.clear();
    } else if (code == kEndCode) {
      break;  // nothing follows the end code, so its count cannot widen
    } else if (!width.count()) {
      return VME_LZWLIMIT;
    }
  }

  std::uint32_t length = 2 * words;
  if (pending != 0) {
    if (words == wordRoom) return VME_LZWLIMIT;
    const std::uint16_t word = static_cast<std::uint16_t>(acc << (16 - pending));
    std::memcpy(out + 2 * words++, &word, 2);
    length += pending <= 8 ? 1 : 2;
  }
  const std::uint32_t rounded = 2 * words;  // the length rounded up to even
  if (rounded > 65535) return VME_LZWLIMIT;
  swapBytes16(out, out, rounded);
  *streamLength = length;
  return 0;
}

}  // namespace qelvm::lzw
