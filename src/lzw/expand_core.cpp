// LZW decompressor core.
//
//   1. Dictionary
//   2. Pass 1: swapping and unpacking
//   3. Pass 2: expanding
#include "lzw/expand_core.h"

#include <bit>
#include <cstring>

#include "lzw/stream.h"
#include "util/byteorder.h"

namespace qelvm::lzw {

// ---------------------------------------------------------------------------
// 1. Dictionary

void initDictionary(DeEntry *dict) {
  for (unsigned i = 0; i < 256; ++i) dict[i] = (i << 8) | 1;
}

// ---------------------------------------------------------------------------
// 2. Pass 1

// The swapped pairs are read back as little-endian words.
static_assert(std::endian::native == std::endian::little);

namespace {

// Stream bits of a chunk swapped in place: stream byte i lies at i ^ 1 in
// the swapped pairs, and at i for the lone last byte of an odd chunk that
// fills its block.
struct SwappedBits {
  const std::uint8_t *chunk;
  std::uint32_t swapped;  // bytes swapped in pairs (even)
  std::uint32_t length;   // stream bytes

  std::uint32_t byteAt(std::uint32_t i) const {
    return i < swapped ? chunk[i ^ 1] : i < length ? chunk[i] : 0;
  }
  // The `width` bits starting at bit `pos` (pos + width within the stream).
  unsigned read(std::uint32_t pos, unsigned width) const {
    const std::uint32_t word = pos >> 4;
    std::uint32_t window;
    if (2 * word + 4 <= swapped) {
      // Two swapped words are the stream's next 4 bytes, as a rotated
      // little-endian load.
      std::uint32_t raw;
      std::memcpy(&raw, chunk + 2 * word, 4);
      window = (raw << 16) | (raw >> 16);
    } else {
      const std::uint32_t b = 2 * word;
      window = byteAt(b) << 24 | byteAt(b + 1) << 16 | byteAt(b + 2) << 8 | byteAt(b + 3);
    }
    return (window << (pos & 15)) >> (32 - width);
  }
};

}  // namespace

VMError unpackCodes(std::uint8_t *chunk, std::uint32_t chunkBytes, std::uint32_t blockBytes,
                    std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count) {
  std::uint32_t length = chunkBytes & 0xFFFF;
  const std::uint32_t m = (length + (length & 1)) & 0xFFFF;
  if (m == 0) length = 0;  // 65535 bytes round to 0 in 16 bits: no stream
  if (length > blockBytes) return VME_LZWDATA;

  // Swap the pairs the block holds.  An odd chunk that ends at the end of
  // its block keeps its last byte where it is.
  const std::uint32_t swapped = m < (blockBytes & ~1u) ? m : (blockBytes & ~1u);
  swapBytes16(chunk, chunk, swapped);

  const SwappedBits bits{chunk, swapped, length};
  const std::uint32_t totalBits = length * 8;
  // Codes whose 4-byte window lies in the swapped pairs are read with one
  // load; only the last few need the byte-wise path.
  const std::uint32_t fastBits = swapped >= 4 ? ((swapped - 4) / 2 + 1) * 16 : 0;
  std::uint32_t pos = 0;
  WidthCounter width;
  std::uint32_t n = 0;

  if (totalBits < kMinWidth || bits.read(0, kMinWidth) != kClearCode) return VME_LZWHEADER;
  for (;;) {
    const unsigned w = width.width;
    // A run of codes of one width: until the width changes, the bits or the
    // code room run out, or the fast window ends.
    std::uint32_t run = width.limit - width.next;
    const std::uint32_t fitBits = (totalBits - pos) / w;
    if (run > fitBits) run = fitBits;
    if (run > codeRoom - n) run = codeRoom - n;
    if (pos < fastBits) {
      const std::uint32_t fastCodes = (fastBits - pos + w - 1) / w;
      if (run > fastCodes) run = fastCodes;
    } else if (run > 1) {
      run = 1;
    }
    if (run == 0) {
      // No whole code left in the chunk, or no room for one.
      return VME_LZWDATA;
    }
    std::uint32_t taken = 0;
    bool special = false;
    if (pos < fastBits) {
      std::uint16_t *out = codes + n;
      const std::uint8_t *base = chunk;
      do {
        std::uint32_t raw;
        std::memcpy(&raw, base + 2 * (pos >> 4), 4);
        const std::uint32_t window = (raw << 16) | (raw >> 16);
        const unsigned code = (window << (pos & 15)) >> (32 - w);
        pos += w;
        out[taken++] = static_cast<std::uint16_t>(code);
        if (code - kClearCode < 2u) {
          special = true;
          break;
        }
      } while (taken < run);
    } else {
      const unsigned code = bits.read(pos, w);
      pos += w;
      codes[n] = static_cast<std::uint16_t>(code);
      taken = 1;
      special = code - kClearCode < 2u;
    }
    n += taken;
    if (special) {
      if (codes[n - 1] == kEndCode) break;
      width.next += taken - 1;  // the codes before the clear code count
      width.clear();
      continue;
    }
    width.next += taken - 1;
    if (!width.count()) return VME_LZWDATA;  // the 3838th code must end the generation
  }
  *count = n;
  return 0;
}

// ---------------------------------------------------------------------------
// 3. Pass 2

namespace {

// Copies n bytes between ranges that do not overlap, writing exactly
// [d, d + n): short strings with two overlapping moves of one size.
inline void copyExact(std::uint8_t *d, const std::uint8_t *s, unsigned n) {
  if (n >= 8) {
    if (n <= 16) {
      std::uint64_t a, b;
      std::memcpy(&a, s, 8);
      std::memcpy(&b, s + n - 8, 8);
      std::memcpy(d, &a, 8);
      std::memcpy(d + n - 8, &b, 8);
    } else {
      std::memcpy(d, s, n);
    }
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else {
    for (unsigned i = 0; i < n; ++i) d[i] = s[i];
  }
}

// Copies n bytes in whole 16-byte moves, so up to 15 bytes past d + n are
// written too.  s may run up to d itself: every move reads its 16 bytes
// before writing them, and bytes read at or past d land only past d + n.
// For n > 16, d - s >= 16.
inline void copySpill(std::uint8_t *d, const std::uint8_t *s, unsigned n) {
  std::uint64_t a, b;
  std::memcpy(&a, s, 8);
  std::memcpy(&b, s + 8, 8);
  std::memcpy(d, &a, 8);
  std::memcpy(d + 8, &b, 8);
  for (unsigned i = 16; i < n; i += 16) {
    std::memcpy(&a, s + i, 8);
    std::memcpy(&b, s + i + 8, 8);
    std::memcpy(d + i, &a, 8);
    std::memcpy(d + i + 8, &b, 8);
  }
}

constexpr std::uint32_t kMaxOffset = 0xFFFFFF;  // the 24 bits of an entry's offset
constexpr unsigned kSpill = 16;

}  // namespace

VMError expandCodes(DeEntry *dict, const std::uint16_t *codes, std::uint32_t count,
                    std::uint8_t *out, std::uint32_t capacity) {
  if (count == 0 || codes[0] != kClearCode) return VME_LZWHEADER;
  if (codes[count - 1] != kEndCode) return VME_LZWDATA;
  if (capacity > kMaxOffset) capacity = kMaxOffset;  // more than a chunk can hold

  // A string may spill up to 15 bytes past its end (within capacity) while
  // at least 16 codes that each write a byte follow it: they overwrite the
  // spill.  Clear codes
  // write nothing, so each one moves that point.
  std::uint32_t clears = 0;
  for (std::uint32_t i = 1; i < count; ++i) clears += codes[i] == kClearCode;
  const std::uint16_t *const end = codes + count;
  const std::uint16_t *spillEnd =
      count > kSpill + 1 + clears ? end - (kSpill + 1 + clears) : codes;

  const std::uint16_t *code = codes;
  std::uint32_t pos = 0;       // bytes written
  unsigned next = 0;           // the entry the next string code defines
  std::uint32_t prevPos = 0;   // where the previous code's string lies
  unsigned prevLength = 0;     // its length; 0 when it names no entry

  for (;;) {
    const unsigned c = *code++;
    if (c - kClearCode < 2u) {
      if (c == kEndCode) return 0;
      // Clear codes: the first code after them is a single byte.  One above
      // 255 names no entry: its low byte is written, and any string code
      // after it is refused.
      while (*code == kClearCode) {
        ++code;
        ++spillEnd;
      }
      ++spillEnd;
      const unsigned first = *code++;
      if (first == kEndCode) return 0;
      if (pos == capacity) return VME_LZWDATA;
      out[pos] = static_cast<std::uint8_t>(first);
      next = kFirstEntry;
      prevPos = pos++;
      prevLength = first < 256 ? 1 : 0;
      continue;
    }

    // A string code: it defines entry `next` as the previous string plus
    // its own first byte, which must be a string of 255 bytes at most.
    if (prevLength - 1 >= 254u || next >= kDeEntries) return VME_LZWDATA;
    if (c < 256) {
      // A single byte: written at once (the commonest code in data that
      // hardly compresses).
      if (pos == capacity) return VME_LZWDATA;
      out[pos] = static_cast<std::uint8_t>(c);
      dict[next++] = prevPos << 8 | (prevLength + 1);
      prevPos = pos++;
      prevLength = 1;
      continue;
    }
    // All but the last byte come from where the string already lies; the
    // last from its own place, or for a code naming the entry it defines,
    // the previous string's first byte.
    const std::uint8_t *from;
    const std::uint8_t *last;
    unsigned length;
    if (c < next) {
      const DeEntry e = dict[c];
      length = e & 0xFF;
      from = out + (e >> 8);
      last = from + length - 1;
    } else if (c == next) {
      length = prevLength + 1;
      from = out + prevPos;
      last = from;
    } else {
      return VME_LZWDATA;
    }
    if (length > capacity - pos) return VME_LZWDATA;
    std::uint8_t *to = out + pos;
    // The moves reach up to 15 bytes past the string: they must stay
    // within capacity too.
    if (code <= spillEnd && capacity - pos >= length + (kSpill - 1))
      copySpill(to, from, length - 1);
    else
      copyExact(to, from, length - 1);
    to[length - 1] = *last;

    dict[next++] = prevPos << 8 | (prevLength + 1);
    prevPos = pos;
    prevLength = length;
    pos += length;
  }
}

}  // namespace qelvm::lzw
