// LZW decompressor core.
//
//   1. Dictionary and swap
//   2. Reading codes from the swapped chunk
//   3. The output: whole strings, the bytes past them kept
//   4. Expanding: the fast loops and the careful step
//   5. The codes alone: checked, or unpacked into a list
#include "lzw/expand_core.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "lzw/fill_core.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "lzw/stream_core.h"
#include "util/byteorder_core.h"

namespace qelvm::lzw {

// ---------------------------------------------------------------------------
// 1. Dictionary and swap

namespace {

// The value of the literal codes' slots (and of the clear code's), and one
// less that of the end code's: a literal's length is then 0 + 1, and the
// clear and end codes' are at least 2^31, which no string in an output
// below 2 GiB has.
constexpr DeEntry kFixedSlot = 0x80000000u;

}  // namespace

void initDictionary(DeEntry *dict) {
  std::memset(dict, 0, kDeDictBytes);
  for (unsigned c = 0; c <= kClearCode; ++c) dict[c] = kFixedSlot;
  dict[kEndCode] = kFixedSlot - 1;
}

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
  return VME_OK;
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
//
// Below fastBits() a code's 4-byte window lies in the swapped pairs and all
// its bits (12 at most) lie in the chunk's own bytes (an odd chunk's swap
// takes in the byte after it, which is no part of the stream), so the fast
// loops read there with peek() and no test at all.  They count the room
// in the bounds of their runs of codes (left()), never a code at a time.
class CodeReader {
 public:
  CodeReader(const std::uint8_t *chunk, std::uint32_t length, std::uint32_t swapped,
             std::uint32_t room)
      : chunk_(chunk), swapped_(swapped), length_(length), totalBits_(length * 8), left_(room) {
    const std::uint32_t windows = swapped >= 4 ? ((swapped - 4) / 2 + 1) * 16 : 0;
    const std::uint32_t whole = totalBits_ > kMaxWidth ? totalBits_ - kMaxWidth + 1 : 0;
    fastBits_ = windows < whole ? windows : whole;
  }

  std::uint32_t pos() const { return pos_; }
  std::uint32_t fastBits() const { return fastBits_; }
  std::uint32_t left() const { return left_; }

  // The code of `width` bits at bit pos of the swapped pairs, pos below
  // fastBits(): two swapped words are the stream's next 4 bytes, as a
  // rotated little-endian load.
  static unsigned peek(const std::uint8_t *chunk, std::uint32_t pos, unsigned width) {
    std::uint32_t raw;
    std::memcpy(&raw, chunk + 2 * std::size_t{pos >> 4}, 4);  // (size_t: scaled in the load)
    const std::uint32_t window = raw << 16 | raw >> 16;
    return (window << (pos & 15)) >> (32 - width);
  }

  // The fast loop's reads, handed back: `codes` codes up to bit `pos`.
  void skip(std::uint32_t pos, std::uint32_t codes) {
    pos_ = pos;
    left_ -= codes;
  }

  bool read(unsigned width, unsigned &code) {
    if (left_ == 0) return false;
    --left_;
    if (pos_ < fastBits_) {
      code = peek(chunk_, pos_, width);
    } else {
      if (totalBits_ - pos_ < width) return false;
      const std::uint32_t b = 2 * (pos_ >> 4);
      const std::uint32_t window =
          byteAt(b) << 24 | byteAt(b + 1) << 16 | byteAt(b + 2) << 8 | byteAt(b + 3);
      code = (window << (pos_ & 15)) >> (32 - width);
    }
    pos_ += width;
    return true;
  }

  const std::uint8_t *chunk() const { return chunk_; }

  // Whether the stream's first 9 bits are a clear code, whatever the room.
  bool beginsWithClear() const {
    return totalBits_ >= kMinWidth && (byteAt(0) << 8 | byteAt(1)) >> 7 == kClearCode;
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

constexpr unsigned kLastNamed = 4095;                                  // the last 12-bit code
constexpr unsigned kGenerationEnd = kFirstEntry + kMaxGeneration - 1;  // 5119

// ---------------------------------------------------------------------------
// 3. The output

// n bytes from s to d, s + n at or below d (the string lies earlier in the
// output): exactly [d, d + n) is written, in 16-byte moves.
void copyExact(std::uint8_t *d, const std::uint8_t *s, std::uint32_t n) {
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

// The bytes past the expanded ones that 16-byte moves may write: before a
// move may first write past `end()`, the bytes from there on (within
// capacity) are saved, and when the call ends the saved bytes from the end
// of the expansion on are put back.  So nothing past the expanded bytes
// changes, and a move needs only the test of where it writes.  The two
// chunks saved last cover all a move can have written past the last string:
// a move starts below end() - 16 and writes 16 bytes.  The first chunk is
// 64 bytes (a small strip saves little), each next one twice the last up to
// kChunk: the test that finds the end of a chunk is missed by the
// predictor once a chunk.
class Keeper {
 public:
  Keeper(std::uint8_t *out, std::uint32_t capacity) : out_(out), capacity_(capacity) {}

  // The bytes from `from` on may be written up to the returned end.
  std::uint32_t extend(std::uint32_t from) {
    const std::uint32_t base = from > end_ ? from : end_;
    const std::uint32_t n = capacity_ - base < size_ ? capacity_ - base : size_;
    Chunk &c = chunks_[newest_ ^= 1];
    c.base = base;
    c.bytes = n;
    if (n == kFirst)
      std::memcpy(c.saved, out_ + base, kFirst);  // (a known size: four moves, no call)
    else std::memcpy(c.saved, out_ + base, n);
    if (size_ < kChunk) size_ *= 2;
    end_ = base + n;
    return end_;
  }

  std::uint32_t end() const { return end_; }

  // Puts back what was saved from `pos` on.
  void restore(std::uint32_t pos) const {
    for (const Chunk &c : chunks_) {
      if (c.base + c.bytes <= pos) continue;
      const std::uint32_t from = pos > c.base ? pos - c.base : 0;
      std::memcpy(out_ + c.base + from, c.saved + from, c.bytes - from);
    }
  }

 private:
  static constexpr std::uint32_t kFirst = 64, kChunk = 1024;
  struct Chunk {
    std::uint32_t base = 0, bytes = 0;
    std::uint8_t saved[kChunk];
  };

  std::uint8_t *const out_;
  const std::uint32_t capacity_;
  std::uint32_t end_ = 0;        // bytes below may be written
  std::uint32_t size_ = kFirst;  // of the next chunk
  unsigned newest_ = 0;
  Chunk chunks_[2];
};

// The 16 bytes a literal code's move reads: the code's byte first.
struct Literals {
  std::uint8_t bytes[256 + 16];
  constexpr Literals() : bytes{} {
    for (unsigned i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  }
};
constexpr Literals kLiterals;

// kKeep.bytes + 16 - n: 16 bytes, the first n of them 0xFF.
struct Keep {
  std::uint8_t bytes[32];
  constexpr Keep() : bytes{} {
    for (unsigned i = 0; i < 16; ++i) bytes[i] = 0xFF;
  }
};
constexpr Keep kKeep;

// ---------------------------------------------------------------------------
// 4. Expanding

inline void move16(std::uint8_t *d, const std::uint8_t *s) {
  std::uint8_t m[16];
  std::memcpy(m, s, 16);
  std::memcpy(d, m, 16);
}

// 16 bytes in a register: a short string's move.
struct Move {
#if defined(__SSE2__)
  __m128i v;
  static Move load(const std::uint8_t *p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))};
  }
  void store(std::uint8_t *p) const { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
  // The first n bytes (1 to 15), then the first byte again: the string of a
  // code naming the entry it defines, when these are the string before.
  Move extended(std::uint32_t n) const {
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kKeep.bytes + 16 - n));
    __m128i first = _mm_unpacklo_epi8(v, v);
    first = _mm_shuffle_epi32(_mm_shufflelo_epi16(first, 0), 0);
    return {_mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, first))};
  }
#else
  std::uint8_t v[16];
  static Move load(const std::uint8_t *p) {
    Move m;
    std::memcpy(m.v, p, 16);
    return m;
  }
  void store(std::uint8_t *p) const { std::memcpy(p, v, 16); }
  Move extended(std::uint32_t n) const {
    Move m;
    for (unsigned i = 0; i < 16; ++i) m.v[i] = i < n ? v[i] : v[0];
    return m;
  }
#endif
};

// a if c, else b, without a branch: which one is as good as random in the
// data.  A 32-bit build (short of registers) makes a branch of the
// condition, so there it is a mask.
inline std::uintptr_t pick(bool c, std::uintptr_t a, std::uintptr_t b) {
#if UINTPTR_MAX > 0xFFFFFFFFu
  return c ? a : b;
#else
  return b ^ ((a ^ b) & (0 - std::uintptr_t{c}));
#endif
}

// n >= 16 bytes from s to d, exactly: 16-byte moves from the front and one
// more that ends at the end.  s lies before d; where it lies fewer than n
// bytes before (a code naming the entry it defines: the previous string,
// then its first byte), it lies at least 16 before, and each move reads
// only bytes that are the string's or that an earlier move has written.
inline void copyLong(std::uint8_t *d, const std::uint8_t *s, std::uint32_t n) {
  for (std::uint32_t i = 0; i + 16 < n; i += 16) move16(d + i, s + i);
  move16(d + n - 16, s + n - 16);
}

// n bytes, 1 to 16, from s to d, exactly: two overlapping moves of 8 or 4
// bytes, or the bytes one by one.
inline void copyShort(std::uint8_t *d, const std::uint8_t *s, std::uint32_t n) {
  std::uint64_t a, b;
  if (n >= 8) {
    std::memcpy(&a, s, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t c, e;
    std::memcpy(&c, s, 4);
    std::memcpy(d, &c, 4);
    std::memcpy(&e, s + n - 4, 4);
    std::memcpy(d + n - 4, &e, 4);
  } else {
    // 1 to 3 bytes in three stores, not a loop (whose end the predictor
    // would miss); in order, so that an overlap copies as byte by byte.
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

// Whether the 16 bytes from p are all one byte.
inline bool uniform16(const std::uint8_t *p) {
  std::uint64_t a, b;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  return a == b && a == 0x0101010101010101u * p[0];
}

// The expansion: a state that the careful step moves one code at a time,
// in every case the format has, and that three fast loops move many codes
// at a time in the common ones:
//   stretches    any literal or string code, a short string (up to 16
//                bytes) with one move picked without a branch, a long one
//                in moves of 16 (text, photographs, code, periodic data);
//   literal rows literal codes one byte each, with a branch that is then
//                foreseen (data that does not compress);
//   runs         codes naming the entry they define after a run, gathered
//                into one fill (uniform data).
// Each leaves what it does not take (the clear and end codes, malformed
// codes, the start of a run, the limits of the chunk, the room and
// capacity) to the careful step, so that every fault is found there, after
// the whole strings of the codes before it.  Within 32 bytes of capacity
// the stretches write each string exactly (the tail), so that a strip of a
// few bytes is expanded by them too.
class Expander {
 public:
  Expander(DeEntry *dict, CodeReader &in, std::uint8_t *out, std::uint32_t capacity)
      : dict_(dict), in_(in), out_(out), capacity_(capacity), keep_(out, capacity) {}

  VMError run() {
    VMError status;
    for (;;) {
      if (phase_ == Phase::kStrings && fast_) {
        if (fill_) runCodes();
        else fastCodes();
      }
      if (!step(status)) break;
    }
    flushFill();
    keep_.restore(pos_);
    return status;
  }

 private:
  enum class Phase {
    kFirst,    // after a clear code: the first code of a generation
    kNoEntry,  // after a first code above 255: only a clear or end code
    kStrings,  // string codes, each defining entry next
  };
  // How a fast loop ended: next reached the stop it was given, a code came
  // that it does not take, or capacity is near (the stretches then go on
  // exactly).
  enum class Ended { kStop, kCode, kTail };

  // The fast loops, in stretches or literal rows (whichever the data
  // suits, as the last stretch showed), up to each change of width, and
  // past entry 4095 (as other encoders' generations go on) in stretches
  // that define no entry.  The code that defines entry 4095 is the careful
  // step's (its end lies past the last slot).
  void fastCodes() {
    // Locals, not members: stores into the output could change members,
    // for all the compiler knows, and they would be loaded again each time.
    Fast f;
    f.chunk = in_.chunk();
    f.fastBits = in_.fastBits();
    f.pos = in_.pos();
    f.next = next_;
    f.dict = dict_;
    f.out = out_;
    f.at = pos_;
    f.stopAt = outLimit();
    const unsigned startNext = f.next;
    const std::uint32_t left = in_.left();
    for (;;) {
      // Up to the next change of width, entry 4095, the end of the
      // generation (5119 is refused) and the end of the room.
      if (f.next == kLastNamed) break;
      const unsigned last = f.next < kLastNamed ? kLastNamed : kGenerationEnd;
      unsigned stop = widen_ < last ? widen_ : last;
      const std::uint32_t room = left - (f.next - startNext);
      if (stop - f.next > room) stop = f.next + room;
      if (stop == f.next) break;
      Ended ended;
      if (f.next > kLastNamed)
        ended = literals_ ? literalRows<false>(f, stop) : stretches<false>(f, stop);
      else ended = literals_ ? literalRows<true>(f, stop) : stretches<true>(f, stop);
      if (ended == Ended::kTail) {
        tail_ = true;
        continue;
      }
      if (ended == Ended::kCode) break;
      if (f.next == widen_) {
        width_ = widthFor(f.next);
        widen_ = width_ < kMaxWidth ? 2 * widen_ + 1 : kGenerationEnd + 1;
      }
    }
    in_.skip(f.pos, f.next - startNext);
    pos_ = f.at;
    next_ = f.next;
    if (f.pos >= f.fastBits) fast_ = false;  // only the careful step reads on
  }

  struct Fast {
    const std::uint8_t *chunk;
    std::uint32_t fastBits;
    std::uint32_t pos;  // in the chunk's bits
    unsigned next;
    DeEntry *dict;
    std::uint8_t *out;
    std::uint32_t at;      // the output position
    std::uint32_t stopAt;  // the last at which a move may start
  };
  static constexpr unsigned kStretch = 64;

  // Stretches of up to 64 codes (16 for the first 64 of a generation, so
  // that a small strip finds its kind early) until next reaches stop.  A
  // stretch that was nearly all literal codes (data that does not
  // compress) turns to literal rows.
  template <bool kDefines>
  Ended stretches(Fast &f, const unsigned stop) {
    while (f.next != stop) {
      const unsigned span = f.next < kFirstEntry + kStretch ? kStretch / 4 : kStretch;
      const unsigned end = stop - f.next > span ? f.next + span : stop;
      const unsigned codes = f.next;
      const std::uint32_t bytes = f.at;
      const Ended ended =
          tail_ ? stretch<kDefines, true>(f, end) : stretch<kDefines, false>(f, end);
      if (ended != Ended::kStop) return ended;
      if ((f.at - bytes) * 8 < (f.next - codes) * 9) {
        literals_ = true;
        break;
      }
    }
    return Ended::kStop;
  }

  // Codes until next reaches stop, or one the fast loop does not take
  // comes: literal codes and codes of entries up to next (which names the
  // entry it defines: the previous string and its first byte), while the
  // code's window lies in the chunk, and a short string's move within what
  // the keeper allows (kExact: each string written exactly, within
  // capacity).  Past entry 4095 (!kDefines) codes define no entry.
  //
  // Every code reads its two slots, and its length comes from them: a
  // literal's is one, the clear and end codes' are too long for any string
  // and are sent to the careful step with the long strings' tests, which
  // the loop takes only for strings of more than 16 bytes.
  //
  // A short string is copied with one 16-byte move from where it lies: an
  // earlier string in the output, or the literal table.  The bytes past the
  // string are written over by the strings that follow (or put back by the
  // keeper).  Which of the two sources is picked as data, not as a branch:
  // whether a code is a literal is as good as random in photographs.  A
  // code naming the entry it defines takes a branch and no load: its string
  // is the one before and that string's first byte, made from the previous
  // move, which the loop keeps in a register.  Read back from the output,
  // the string before lies in the stores just made, which a load does not
  // take its bytes from unless it lies within one of them (some 15 cycles
  // each time, one code after another through a run); and the extra store
  // of the last byte kept the next code from reading this one's move back
  // whole too.  Rare in most data; where it is not (runs, gradients, short
  // periods, pages of text) the branch's misses cost less than those loads.
  template <bool kDefines, bool kExact>
  Ended stretch(Fast &f, const unsigned stop) {
    switch (width_) {
      case 9: return stretch<9, kDefines, kExact>(f, stop);
      case 10: return stretch<10, kDefines, kExact>(f, stop);
      case 11: return stretch<11, kDefines, kExact>(f, stop);
      default: return stretch<12, kDefines, kExact>(f, stop);
    }
  }

  template <unsigned kWidth, bool kDefines, bool kExact>
  Ended stretch(Fast &f, const unsigned stop) {
    // The state in locals for the loop (stores through out could change f,
    // for all the compiler knows), and back into f when it ends.
    const std::uint8_t *const chunk = f.chunk;
    DeEntry *const dict = f.dict;
    std::uint8_t *const out = f.out;
    std::uint32_t at = f.at;
    std::uint32_t stopAt = f.stopAt;
    std::uint32_t pos = f.pos;
    unsigned next = f.next;
    const std::uint32_t end4095 = end4095_;
    // The codes up to stop whose windows all lie below fastBits (the width
    // is one through the stretch).
    const std::uint32_t inBits = pos < f.fastBits ? (f.fastBits - pos + kWidth - 1) / kWidth : 0;
    const unsigned end = stop - next > inBits ? next + inBits : stop;
    // The previous string's first 16 bytes (as many as it has), for a code
    // naming the entry it defines: from the move before, or for the first
    // code from the output (loaded only then: a load of the string just
    // written waits for its stores, and a load not used holds up the codes
    // after it all the same).
    Move prev{};
    const unsigned first = next;
    Ended ended = Ended::kCode;
    for (;;) {
      if (next == end) {
        if (end == stop) ended = Ended::kStop;
        break;
      }
      if (!kExact && at > stopAt) {
        // Save the bytes past the output that the next moves may write;
        // near capacity, go on exactly.
        if (capacity_ - at < 32) {
          ended = Ended::kTail;
          break;
        }
        keep_.extend(at);
        stopAt = outLimit();
      }
      const unsigned code = CodeReader::peek(chunk, pos, kWidth);
      if (kDefines && code > next) break;
      const DeEntry from = dict[code];
      // The string's length - 1 (past entry 4095, that entry's end is kept
      // aside).
      std::uint32_t more = (kDefines ? dict[code + 1] : endOf(dict, code, end4095)) - from;
      // (As numbers: a literal's slot is no offset in the output.)
      const auto *const source = reinterpret_cast<const std::uint8_t *>(
          pick(code < 256, reinterpret_cast<std::uintptr_t>(kLiterals.bytes) + code,
               reinterpret_cast<std::uintptr_t>(out) + from));
      if (kDefines) dict[next + 1] = at;
      // The entry being defined ends where its code's string starts.
      if (kDefines && __builtin_expect(code == next, 0)) more = at - from;
      if (__builtin_expect(more >= 16, 0)) {
        // A long string, exactly.  The start of a run goes to the careful
        // step, which gathers the run, and so do the clear and end codes.
        if (code < kFirstEntry || more >= capacity_ - at) break;
        if (kDefines && code == next && uniform16(source)) break;
        if (!kExact) prev = Move::load(source);
        copyLong(out + at, source, more + 1);
      } else if (kExact) {
        if (more >= capacity_ - at) break;
        copyShort(out + at, source, more + 1);
        if (kDefines && __builtin_expect(code == next, 0)) out[at + more] = *source;
      } else if (kDefines && __builtin_expect(code == next, 0)) {
        if (next == first) prev = Move::load(source);
        prev = prev.extended(more);
        prev.store(out + at);
      } else {
        prev = Move::load(source);
        prev.store(out + at);
      }
      at += more + 1;
      pos += kWidth;
      ++next;
    }
    f.at = at;
    f.stopAt = stopAt;
    f.pos = pos;
    f.next = next;
    return ended;
  }

  // Rows of literal codes, each ended by one other code, until next
  // reaches stop or a code the fast loop does not take comes.  Back to
  // stretches once more than one code in eight of the last 64 or so is not
  // a literal.
  template <bool kDefines>
  Ended literalRows(Fast &f, const unsigned stop) {
    switch (width_) {
      case 9: return literalRows<9, kDefines>(f, stop);
      case 10: return literalRows<10, kDefines>(f, stop);
      case 11: return literalRows<11, kDefines>(f, stop);
      default: return literalRows<12, kDefines>(f, stop);
    }
  }

  template <unsigned kWidth, bool kDefines>
  Ended literalRows(Fast &f, const unsigned stop) {
    // A literal earns a credit, any other code costs 8: more than one code
    // in nine not a literal, over the last 64 or so, runs the credit out.
    // (Counted without a branch: a test each row would be a coin toss.)
    // Rows start with the credit of one other code, so that they must earn
    // their keep at once: the end of each row is a missed branch, and at
    // the start of a strip of text (a stretch of new literals) rows of a
    // few literals would otherwise go on for some ten rows.
    int credit = 8;
    while (f.next != stop) {
      const unsigned before = f.next;
      literalRow<kWidth, kDefines>(f, stop);
      if (f.next == stop) break;
      // A code other than a literal, or the end of the fast bits or of
      // capacity.  A string of two bytes (the most there are between
      // literals) is copied exactly, so that the keeper need not be asked;
      // the stretch takes anything else or says it cannot.
      if (!pair<kDefines>(f)) {
        const Ended ended = tail_ ? stretch<kDefines, true>(f, f.next + 1)
                                  : stretch<kDefines, false>(f, f.next + 1);
        if (ended != Ended::kStop) return ended;
      }
      const int earned = credit + static_cast<int>(f.next - before) - 1 - 8;
      credit = earned < static_cast<int>(kStretch) ? earned : static_cast<int>(kStretch);
      if (credit < 0) {
        literals_ = false;
        break;
      }
    }
    return Ended::kStop;
  }

  // The next code if it is a string of two bytes within capacity and the
  // fast bits: its two bytes, exactly.
  template <bool kDefines>
  bool pair(Fast &f) {
    if (f.pos >= f.fastBits || capacity_ - f.at < 2) return false;
    const unsigned code = CodeReader::peek(f.chunk, f.pos, width_);
    if (code >= f.next || code < kFirstEntry) return false;
    const DeEntry from = f.dict[code];
    if ((kDefines ? f.dict[code + 1] : endOf(f.dict, code, end4095_)) - from != 1) return false;
    if (kDefines) f.dict[f.next + 1] = f.at;
    std::memcpy(f.out + f.at, f.out + from, 2);  // lies before at: no overlap
    f.at += 2;
    f.pos += width_;
    ++f.next;
    return true;
  }

  // Literal codes in a row: each writes its byte, exactly (no move, so the
  // keeper is not needed), and the entry it defines ends there.  One
  // test a code: the row's end in bits is where it would reach stop, the
  // end of the fast bits or capacity, whichever comes first; the width is
  // a constant.
  template <unsigned kWidth, bool kDefines>
  void literalRow(Fast &f, const unsigned stop) {
    const std::uint32_t room = capacity_ - f.at;
    const std::uint32_t codes = stop - f.next < room ? stop - f.next : room;
    const std::uint32_t bits = f.fastBits > f.pos ? f.fastBits - f.pos : 0;
    const std::uint32_t end = f.pos + (bits < codes * kWidth ? bits : codes * kWidth);
    const std::uint8_t *const chunk = f.chunk;
    std::uint8_t *const out = f.out;
    std::uint32_t at = f.at;
    std::uint32_t pos = f.pos;
    // The entry each literal ends, in step with its byte: a loop of its own
    // after the row would end at a different count each time, a branch
    // the predictor misses once a row.
    DeEntry *entry = kDefines ? f.dict + (f.next + 1) : nullptr;
    while (pos < end) {
      const unsigned code = CodeReader::peek(chunk, pos, kWidth);
      if (code > 255) break;
      if (kDefines) *entry++ = at;
      out[at++] = static_cast<std::uint8_t>(code);
      pos += kWidth;
    }
    f.next += at - f.at;
    f.at = at;
    f.pos = pos;
  }

  // While a run is gathered: codes naming the entry they define, each the
  // run so far followed by its own byte, so a run one byte longer than the
  // last (uniform data is nothing else).  Entry next + 1 starts where the
  // code's run does, and the run of entry next starts where the last one
  // did.  Anything else goes to the careful step.
  void runCodes() {
    if (next_ >= kLastNamed) return;  // entry 4095 is the careful step's
    const std::uint8_t *const chunk = in_.chunk();
    const std::uint32_t fastBits = in_.fastBits();
    DeEntry *const dict = dict_;
    std::uint32_t pos = in_.pos();
    unsigned next = next_;
    const unsigned startNext = next;
    const std::uint32_t left = in_.left();
    std::uint32_t end = fillEnd_;
    std::uint32_t start = dict[next];  // where the last run began
    for (;;) {
      // Up to the next change of width, the end of the fast bits and of
      // the room.
      const unsigned width = width_;
      unsigned stop = widen_ < kLastNamed ? widen_ : kLastNamed;
      const std::uint32_t codes = pos < fastBits ? (fastBits - pos + width - 1) / width : 0;
      if (stop - next > codes) stop = next + codes;
      const std::uint32_t room = left - (next - startNext);
      if (stop - next > room) stop = next + room;
      while (next != stop) {
        const unsigned code = CodeReader::peek(chunk, pos, width);
        const std::uint32_t length = end - start + 1;
        if (code != next || length > capacity_ - end) break;
        dict[next + 1] = end;
        start = end;
        end += length;
        pos += width;
        ++next;
      }
      if (next != widen_ || next >= kLastNamed) break;
      width_ = widthFor(next);
      widen_ = width_ < kMaxWidth ? 2 * widen_ + 1 : kGenerationEnd + 1;
    }
    in_.skip(pos, next - startNext);
    fillEnd_ = end;
    next_ = next;
    if (pos >= fastBits) fast_ = false;
  }

  // Where the string of code c ends past entry 4095 (when no slot changes
  // any more), c a literal or string code.
  static std::uint32_t endOf(const DeEntry *dict, unsigned c, std::uint32_t end4095) {
    const std::uint32_t end = dict[c + (c < kLastNamed)];
    return c < kLastNamed ? end : end4095;
  }

  // The highest output position a fast move may start at: 16 bytes below
  // what the keeper allows (which is never past capacity).
  std::uint32_t outLimit() const {
    const std::uint32_t end = keep_.end();
    return end >= 16 ? end - 16 : 0;
  }

  // One code, with every test.  False once the expansion is over (the end
  // code, or a fault in `status`).
  bool step(VMError &status) {
    const unsigned width = phase_ == Phase::kStrings ? width_ : kMinWidth;
    unsigned code;
    if (!in_.read(width, code)) return fail(status);
    switch (phase_) {
      case Phase::kFirst:
        if (code == kClearCode) return true;
        if (code == kEndCode) return done(status);
        flushFill();
        if (code > 255) {
          // A first code that names no entry: its low byte is written and
          // only a clear or end code may follow.
          if (!byte(code & 0xFF)) return fail(status);
          phase_ = Phase::kNoEntry;
          return true;
        }
        dict_[kFirstEntry] = pos_;  // entry 258 starts with this byte
        if (!byte(code)) return fail(status);
        phase_ = Phase::kStrings;
        next_ = kFirstEntry;
        width_ = kMinWidth;
        widen_ = 511;
        return true;
      case Phase::kNoEntry:
        if (code == kClearCode) {
          phase_ = Phase::kFirst;
          return true;
        }
        if (code == kEndCode) return done(status);
        return fail(status);
      case Phase::kStrings: break;
    }
    if (code == kEndCode) return done(status);
    if (code == kClearCode) {
      phase_ = Phase::kFirst;
      return true;
    }
    if (next_ == kGenerationEnd || code > next_) return fail(status);
    // Entry next + 1 starts where this code's string will: past the last
    // slot while next is 4095, where entry 4095 ends.
    const std::uint32_t pos = fill_ ? fillEnd_ : pos_;
    if (next_ < kLastNamed) dict_[next_ + 1] = pos;
    else if (next_ == kLastNamed) end4095_ = pos;
    if (!string(code)) return fail(status);
    if (++next_ == widen_) {
      width_ = widthFor(next_);
      widen_ = width_ < kMaxWidth ? 2 * widen_ + 1 : kGenerationEnd + 1;
    }
    return true;
  }

  // The string of a string code, exactly (no byte past it).
  bool string(unsigned code) {
    if (code < 256) {
      flushFill();
      return byte(code);
    }
    if (code == next_) {
      // The entry being defined: the previous string and its first byte.
      // A run followed by its own byte is a longer run: runs that go on
      // code after code (uniform data) are gathered into one fill.
      const std::uint32_t at = fill_ ? fillEnd_ : pos_;
      const std::uint32_t from = dict_[code];
      const std::uint32_t length = at - from + 1;
      if (length > capacity_ - at) return false;
      if (fill_) {
        fillEnd_ += length;
        return true;
      }
      if (length > 3 && isRun(from, length - 1)) {
        fill_ = true;
        fillByte_ = out_[from];
        fillEnd_ = at + length;
        return true;
      }
      copyExact(out_ + at, out_ + from, length - 1);
      out_[at + length - 1] = out_[from];
      pos_ = at + length;
      return true;
    }
    flushFill();
    const std::uint32_t from = dict_[code];
    const std::uint32_t length = (code == kLastNamed ? end4095_ : dict_[code + 1]) - from + 1;
    if (length > capacity_ - pos_) return false;
    copyExact(out_ + pos_, out_ + from, length);
    pos_ += length;
    return true;
  }

  bool byte(unsigned c) {
    if (pos_ == capacity_) return false;
    out_[pos_++] = static_cast<std::uint8_t>(c);
    return true;
  }

  // Whether the n bytes from `from` are all the same.
  bool isRun(std::uint32_t from, std::uint32_t n) const {
    const std::uint8_t *p = out_ + from;
    for (std::uint32_t i = 1; i < n; ++i)
      if (p[i] != p[0]) return false;
    return true;
  }

  // The gathered run, written.
  void flushFill() {
    if (!fill_) return;
    fillBytes(out_ + pos_, fillByte_, fillEnd_ - pos_);
    pos_ = fillEnd_;
    fill_ = false;
  }

  bool fail(VMError &status) {
    status = VME_LZWDATA;
    return false;
  }
  bool done(VMError &status) {
    status = VME_OK;
    return false;
  }

  DeEntry *const dict_;
  CodeReader &in_;
  std::uint8_t *const out_;
  const std::uint32_t capacity_;
  Keeper keep_;
  Phase phase_ = Phase::kFirst;
  std::uint32_t pos_ = 0;        // bytes of whole strings written
  unsigned next_ = kFirstEntry;  // the entry the next string code defines
  unsigned width_ = kMinWidth;
  unsigned widen_ = 511;       // next at which the width changes
  std::uint32_t end4095_ = 0;  // where entry 4095 ends (its slot + 1 is past the block)
  bool literals_ = false;      // the last stretch was nearly all literal codes
  bool fast_ = true;           // the fast loops may read on (not past fastBits)
  bool tail_ = false;          // within 32 bytes of capacity: strings written exactly
  // A run gathered and not yet written: fillByte_ from pos_ to fillEnd_.
  bool fill_ = false;
  std::uint8_t fillByte_ = 0;
  std::uint32_t fillEnd_ = 0;
};

// The clear code a chunk begins with: VME_LZWHEADER for a chunk that does
// not, else VME_LZWDATA when the code room cannot hold even that code.
VMError readClearCode(CodeReader &in) {
  unsigned code;
  if (!in.beginsWithClear()) return VME_LZWHEADER;
  return in.read(kMinWidth, code) ? VME_OK : VME_LZWDATA;
}

}  // namespace

VMError expandChunk(DeEntry *dict, const std::uint8_t *chunk, std::uint32_t length,
                    std::uint32_t swapped, std::uint32_t codeRoom, std::uint8_t *out,
                    std::uint32_t capacity) {
  CodeReader in(chunk, length, swapped, codeRoom);
  if (VMError status = readClearCode(in)) return status;
  return Expander(dict, in, out, capacity).run();
}

// ---------------------------------------------------------------------------
// 5. The codes alone

namespace {

// Reads the codes of the swapped chunk, each handed to take(), with the
// checks of expandChunk that need no dictionary.
template <class Take>
VMError walkCodes(const std::uint8_t *chunk, std::uint32_t length, std::uint32_t swapped,
                  std::uint32_t codeRoom, Take take) {
  CodeReader in(chunk, length, swapped, codeRoom);
  if (VMError status = readClearCode(in)) return status;
  take(kClearCode);
  unsigned code;
  unsigned next = 0;  // the entry the next code defines; 0 right after a clear code
  for (;;) {
    if (!in.read(next == 0 ? kMinWidth : widthFor(next), code)) return VME_LZWDATA;
    take(code);
    if (code == kEndCode) return VME_OK;
    if (code == kClearCode) {
      next = 0;
    } else if (next == 0) {
      next = kFirstEntry;
    } else if (next++ == kGenerationEnd) {
      return VME_LZWDATA;
    }
  }
}

}  // namespace

VMError checkCodes(const std::uint8_t *chunk, std::uint32_t length, std::uint32_t swapped,
                   std::uint32_t codeRoom) {
  return walkCodes(chunk, length, swapped, codeRoom, [](unsigned) {});
}

VMError readCodes(const std::uint8_t *chunk, std::uint32_t length, std::uint32_t swapped,
                  std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count) {
  std::uint32_t n = 0;
  const VMError status = walkCodes(chunk, length, swapped, codeRoom, [&](unsigned code) {
    codes[n++] = static_cast<std::uint16_t>(code);  // at most codeRoom of them
  });
  if (status == VME_OK) *count = n;
  return status;
}

VMError unpackCodes(std::uint8_t *chunk, std::uint32_t chunkBytes, std::uint32_t blockBytes,
                    std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count) {
  std::uint32_t length, swapped;
  const VMError status = swapChunk(chunk, chunkBytes, blockBytes, &length, &swapped);
  return status ? status : readCodes(chunk, length, swapped, codes, codeRoom, count);
}

}  // namespace qelvm::lzw
