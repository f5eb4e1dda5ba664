// LZW decompressor core.
//
//   1. Dictionary and swap
//   2. Reading codes from the swapped chunk
//   3. Writing strings into the output
//   4. Expanding
//   5. Unpacking into a list
#include "lzw/expand_core.h"

#include <bit>
#include <cstring>

#include "lzw/stream.h"
#include "util/byteorder_core.h"

namespace qelvm::lzw {

// ---------------------------------------------------------------------------
// 1. Dictionary and swap

void initDictionary(DeEntry *dict) { std::memset(dict, 0, kDeDictBytes); }

VMError swapChunk(std::uint8_t *chunk, std::uint32_t chunkBytes, std::uint32_t blockBytes,
                  std::uint32_t *length, std::uint32_t *swapped) {
  std::uint32_t n = chunkBytes & 0xFFFF;
  const std::uint32_t m = (n + (n & 1)) & 0xFFFF;
  if (m == 0) n = 0;  // 65535 bytes round to 0 in 16 bits: no stream
  if (n > blockBytes) return VME_LZWDATA;
  // An odd chunk that ends at the end of its block keeps its last byte.
  const std::uint32_t pairs = m < (blockBytes & ~1u) ? m : (blockBytes & ~1u);
  swapBytes16(chunk, chunk, pairs);
  *length = n;
  *swapped = pairs;
  return 0;
}

namespace {

// The swapped pairs are read back as little-endian words.
static_assert(std::endian::native == std::endian::little);

// ---------------------------------------------------------------------------
// 2. Reading codes

// Codes of a swapped chunk: stream byte i lies at i ^ 1 in the swapped
// pairs, and at i for the lone last byte of an odd chunk that fills its
// block.  Each read takes one code of the room and fails when no whole code
// is left in the chunk's bits or the room is used up.
class CodeReader {
 public:
  CodeReader(const std::uint8_t *chunk, std::uint32_t length, std::uint32_t swapped,
             std::uint32_t room)
      : chunk_(chunk),
        swapped_(swapped),
        length_(length),
        totalBits_(length * 8),
        // Below fastBits_ a code's 4-byte window lies in the swapped pairs.
        fastBits_(swapped >= 4 ? ((swapped - 4) / 2 + 1) * 16 : 0),
        left_(room) {}

  bool read(unsigned width, unsigned &code) {
    if (left_ == 0) return false;
    --left_;
    std::uint32_t window;
    if (pos_ < fastBits_) {
      // Two swapped words are the stream's next 4 bytes, as a rotated
      // little-endian load.
      std::uint32_t raw;
      std::memcpy(&raw, chunk_ + 2 * (pos_ >> 4), 4);
      window = raw << 16 | raw >> 16;
    } else {
      if (totalBits_ - pos_ < width) return false;
      const std::uint32_t b = 2 * (pos_ >> 4);
      window = byteAt(b) << 24 | byteAt(b + 1) << 16 | byteAt(b + 2) << 8 | byteAt(b + 3);
    }
    code = (window << (pos_ & 15)) >> (32 - width);
    pos_ += width;
    return true;
  }

 private:
  std::uint32_t byteAt(std::uint32_t i) const {
    return i < swapped_ ? chunk_[i ^ 1] : i < length_ ? chunk_[i] : 0;
  }

  const std::uint8_t *chunk_;
  std::uint32_t swapped_, length_, totalBits_, fastBits_;
  std::uint32_t left_;  // codes the room still holds
  std::uint32_t pos_ = 0;
};

// The width of the code that defines entry `next`: one bit more each time
// the entry after the next would need it (the format's early change), never
// more than 12.
inline unsigned widthFor(unsigned next) {
  return next < 511 ? 9 : next < 1023 ? 10 : next < 2047 ? 11 : 12;
}

constexpr unsigned kLastNamed = 4095;                            // the last 12-bit code
constexpr unsigned kGenerationEnd = kFirstEntry + kMaxGeneration - 1;  // 5119

// ---------------------------------------------------------------------------
// 3. Writing strings

// The output, written a whole string at a time.  A string of up to 16 bytes
// is copied with one 16-byte move while at least 32 bytes of capacity are
// left; the bytes the move writes past the string are overwritten by the
// strings that follow, and those that no string overwrites (after the last
// one) are put back from `saved_`.  Before every such move the 16 bytes
// from the highest byte written so far, which the move may reach, are kept
// there at their position modulo 32 (twice, so that a window that wraps
// needs no split); only the last 15 positions are ever restored.
class Output {
 public:
  Output(std::uint8_t *out, std::uint32_t capacity) : out_(out), capacity_(capacity) {}

  std::uint32_t pos() const { return pos_; }

  bool byte(unsigned c) {
    if (pos_ == capacity_) return false;
    out_[pos_++] = static_cast<std::uint8_t>(c);
    return true;
  }

  // The string of length bytes at `from` (all of it already in the output),
  // except that its last byte is out[last].
  bool string(std::uint32_t from, std::uint32_t length, std::uint32_t last) {
    const std::uint32_t room = capacity_ - pos_;
    std::uint8_t *to = out_ + pos_;
    const std::uint8_t end = out_[last];
    if (length <= 16 && room >= 32) {
      const std::uint32_t base = high_ > pos_ ? high_ : pos_;
      std::uint8_t keep[16];
      std::memcpy(keep, out_ + base, 16);
      std::memcpy(saved_ + (base & 31), keep, 16);
      std::memcpy(saved_ + (base & 31) + 32, keep, 16);
      high_ = pos_ + 16;
      std::uint8_t move[16];
      std::memcpy(move, out_ + from, 16);
      std::memcpy(to, move, 16);
    } else {
      if (length > room) return false;
      copyExact(to, out_ + from, length - 1);
    }
    to[length - 1] = end;
    pos_ += length;
    return true;
  }

  // A run of length bytes of out[at]; length above 16.
  bool fill(std::uint32_t at, std::uint32_t length) {
    if (length > capacity_ - pos_) return false;
    std::memset(out_ + pos_, out_[at], length);
    pos_ += length;
    return true;
  }

  // Puts back what the moves wrote past the last string.
  void finish() {
    for (std::uint32_t p = pos_; p < high_; ++p) out_[p] = saved_[32 + (p & 31)];
  }

 private:
  // n bytes from s, at least n below d: exactly [d, d + n) is written.
  static void copyExact(std::uint8_t *d, const std::uint8_t *s, std::uint32_t n) {
    if (n < 16) {
      for (std::uint32_t i = 0; i < n; ++i) d[i] = s[i];
      return;
    }
    std::uint8_t move[16];
    for (std::uint32_t i = 0; i + 16 < n; i += 16) {
      std::memcpy(move, s + i, 16);
      std::memcpy(d + i, move, 16);
    }
    std::memcpy(move, s + n - 16, 16);
    std::memcpy(d + n - 16, move, 16);
  }

  std::uint8_t *const out_;
  const std::uint32_t capacity_;
  std::uint32_t pos_ = 0;   // bytes of whole strings written
  std::uint32_t high_ = 0;  // one past the highest byte a move wrote
  alignas(16) std::uint8_t saved_[80];
};

// ---------------------------------------------------------------------------
// 4. Expanding

// One generation after its clear code(s): the first code, then string
// codes until a clear code (true, *more), the end code (true) or a fault.
VMError expand(DeEntry *dict, CodeReader &in, Output &out) {
  for (;;) {
    // At a clear code: skip any more of them; the next code is one byte.
    unsigned code;
    do {
      if (!in.read(kMinWidth, code)) return VME_LZWDATA;
    } while (code == kClearCode);
    if (code == kEndCode) return 0;
    if (code > 255) {
      // A first code that names no entry: its low byte is written and only
      // a clear or end code may follow.
      if (!out.byte(code & 0xFF) || !in.read(kMinWidth, code)) return VME_LZWDATA;
      if (code == kClearCode) continue;
      return code == kEndCode ? 0 : VME_LZWDATA;
    }
    std::uint32_t prev = out.pos();  // where the previous code's string starts
    dict[kFirstEntry - 257] = prev;  // and so entry 258
    if (!out.byte(code)) return VME_LZWDATA;

    unsigned next = kFirstEntry;  // the entry the next string code defines
    unsigned width = kMinWidth;
    unsigned widen = 511;         // next at which the width changes
    bool run = true;              // the previous string is one byte repeated
    for (;;) {
      if (!in.read(width, code)) return VME_LZWDATA;
      if (code - kClearCode < 2u) {
        if (code == kEndCode) return 0;
        break;  // a clear code
      }
      if (next == kGenerationEnd || code > next) return VME_LZWDATA;
      // Entry next + 1 starts where this code's string will (its slot is
      // the one after the last while next is 4095, and never read beyond).
      const std::uint32_t pos = out.pos();
      if (next < kLastNamed + 1) dict[next + 1 - 257] = pos;
      if (code < 256) {
        if (!out.byte(code)) return VME_LZWDATA;
        run = true;
      } else {
        // A code naming the entry it defines ends in the previous string's
        // first byte; any other string lies whole at its entry's offset.
        // After a run that makes a longer run, which is filled (the long
        // strings of uniform data).
        const std::uint32_t from = dict[code - 257];
        const std::uint32_t length = dict[code - 256] - from + 1;
        run = run && code == next;
        if (!(run && length > 16 ? out.fill(prev, length)
                                 : out.string(from, length, code == next ? prev : from + length - 1)))
          return VME_LZWDATA;
      }
      prev = pos;
      if (++next == widen) {
        width = widthFor(next);
        widen = width < kMaxWidth ? 2 * widen + 1 : kGenerationEnd + 1;
      }
    }
  }
}

}  // namespace

VMError expandChunk(DeEntry *dict, const std::uint8_t *chunk, std::uint32_t length,
                    std::uint32_t swapped, std::uint32_t codeRoom, std::uint8_t *out,
                    std::uint32_t capacity) {
  CodeReader in(chunk, length, swapped, codeRoom);
  unsigned code;
  if (!in.read(kMinWidth, code) || code != kClearCode) return VME_LZWHEADER;
  Output o(out, capacity);
  const VMError status = expand(dict, in, o);
  o.finish();
  return status;
}

// ---------------------------------------------------------------------------
// 5. Unpacking

VMError readCodes(const std::uint8_t *chunk, std::uint32_t length, std::uint32_t swapped,
                  std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count) {
  CodeReader in(chunk, length, swapped, codeRoom);
  unsigned code;
  if (!in.read(kMinWidth, code) || code != kClearCode) return VME_LZWHEADER;
  std::uint32_t n = 0;
  codes[n++] = kClearCode;
  unsigned next = 0;  // the entry the next code defines; 0 right after a clear code
  for (;;) {
    if (!in.read(next == 0 ? kMinWidth : widthFor(next), code)) return VME_LZWDATA;
    codes[n++] = static_cast<std::uint16_t>(code);
    if (code == kEndCode) break;
    if (code == kClearCode) {
      next = 0;
    } else if (next == 0) {
      next = kFirstEntry;
    } else if (next++ == kGenerationEnd) {
      return VME_LZWDATA;
    }
  }
  *count = n;
  return 0;
}

VMError unpackCodes(std::uint8_t *chunk, std::uint32_t chunkBytes, std::uint32_t blockBytes,
                    std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count) {
  std::uint32_t length, swapped;
  const VMError status = swapChunk(chunk, chunkBytes, blockBytes, &length, &swapped);
  return status ? status : readCodes(chunk, length, swapped, codes, codeRoom, count);
}

}  // namespace qelvm::lzw
