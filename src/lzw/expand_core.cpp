// LZW decompressor core.
//
//   1. Dictionary
//   2. Pass 1: swapping and unpacking
//   3. Pass 2: expanding
#include "lzw/expand_core.h"

#include <cstring>

#include "lzw/stream.h"
#include "util/byteorder.h"

namespace qelvm::lzw {

// ---------------------------------------------------------------------------
// 1. Dictionary

void initDictionary(DeEntry *dict) {
  for (unsigned i = 0; i < 256; ++i) dict[i] = DeEntry{static_cast<std::uint8_t>(i), 1, 0xFFFF};
}

// ---------------------------------------------------------------------------
// 2. Pass 1

VMError unpackCodes(std::uint8_t *chunk, std::uint32_t chunkBytes, std::uint32_t blockBytes,
                    std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count) {
  std::uint32_t length = chunkBytes & 0xFFFF;
  const std::uint32_t m = (length + (length & 1)) & 0xFFFF;
  if (m == 0) length = 0;  // 65535 bytes round to 0 in 16 bits: no stream
  if (length > blockBytes) return VME_LZWDATA;

  // Swap the pairs the block holds.  An odd chunk that ends at the end of
  // its block keeps its last byte where it is: the stream reads it as the
  // high byte of a last word whose low byte is 0.
  const std::uint32_t swapped = m < (blockBytes & ~1u) ? m : (blockBytes & ~1u);
  swapBytes16(chunk, chunk, swapped);
  const std::uint32_t fullWords = swapped / 2;
  const std::uint16_t tailWord =
      swapped < length ? static_cast<std::uint16_t>(chunk[swapped] << 8) : 0;

  // buf holds `have` (< 28) unread bits in its low bits, the oldest on top;
  // `left` counts the stream's bits not yet taken as codes.
  std::uint32_t buf = 0;
  unsigned have = 0;
  std::uint32_t left = length * 8;
  std::uint32_t word = 0;
  WidthCounter width;
  std::uint32_t n = 0;

  for (;;) {
    const unsigned w = width.width;
    if (left < w) return n == 0 ? VME_LZWHEADER : VME_LZWDATA;
    if (have < w) {
      std::uint16_t next16;
      if (word < fullWords)
        std::memcpy(&next16, chunk + 2 * word, 2);
      else
        next16 = tailWord;
      ++word;
      buf = (buf << 16) | next16;
      have += 16;
    }
    have -= w;
    left -= w;
    const unsigned code = (buf >> have) & ((1u << w) - 1);
    if (n == 0 && code != kClearCode) return VME_LZWHEADER;
    if (n == codeRoom) return VME_LZWDATA;
    codes[n++] = static_cast<std::uint16_t>(code);
    if (code == kEndCode) break;
    if (code == kClearCode)
      width.clear();
    else if (!width.count())
      return VME_LZWDATA;  // the 3838th code of a generation must end it
  }
  *count = n;
  return 0;
}

// ---------------------------------------------------------------------------
// 3. Pass 2

VMError expandCodes(DeEntry *dict, const std::uint16_t *codes, std::uint32_t count,
                    std::uint8_t *out, std::uint32_t capacity) {
  if (count == 0 || codes[0] != kClearCode) return VME_LZWHEADER;

  const std::uint16_t *code = codes;
  const std::uint16_t *const end = codes + count;
  std::uint32_t pos = 0;   // bytes written
  unsigned next = 0;       // the entry the next string code defines
  unsigned prev = 0;       // the code before
  unsigned prevLength = 0; // its string's length; 0 when it names no entry
  std::uint8_t first = 0;  // the first byte of the string written last

  for (;;) {
    if (code == end) return VME_LZWDATA;
    unsigned c = *code++;
    if (c == kEndCode) return 0;

    if (c == kClearCode) {
      next = kFirstEntry;
      while (code != end && *code == kClearCode) ++code;
      if (code == end) return VME_LZWDATA;
      c = *code++;
      if (c == kEndCode) return 0;
      // The first code of a generation is a single byte.  One above 255
      // names no entry: its low byte is written, and any string code after
      // it is refused.
      if (pos == capacity) return VME_LZWDATA;
      first = static_cast<std::uint8_t>(c);
      out[pos++] = first;
      prev = c;
      prevLength = c < 256 ? 1 : 0;
      continue;
    }

    // A string code defines entry `next` as prev's string plus its own
    // first byte.
    if (prevLength == 0 || prevLength == 255 || next >= kDeEntries) return VME_LZWDATA;
    unsigned length;
    if (c < 256) {
      if (pos == capacity) return VME_LZWDATA;
      first = static_cast<std::uint8_t>(c);
      out[pos++] = first;
      length = 1;
    } else {
      // Fill the string from its end backwards along the prefix chain; a
      // code equal to next ends in the first byte of prev's string.
      std::uint8_t *p;
      unsigned walk;
      if (c < next) {
        length = dict[c].length;
        if (length > capacity - pos) return VME_LZWDATA;
        p = out + pos + length;
        walk = c;
      } else if (c == next) {
        length = prevLength + 1;
        if (length > capacity - pos) return VME_LZWDATA;
        p = out + pos + length;
        *--p = first;
        walk = prev;
      } else {
        return VME_LZWDATA;
      }
      while (walk >= 256) {
        *--p = dict[walk].byte;
        walk = dict[walk].prefix;
      }
      *--p = static_cast<std::uint8_t>(walk);
      first = *p;
      pos += length;
    }
    dict[next] = DeEntry{first, static_cast<std::uint8_t>(prevLength + 1),
                         static_cast<std::uint16_t>(prev)};
    ++next;
    prev = c;
    prevLength = length;
  }
}

}  // namespace qelvm::lzw
