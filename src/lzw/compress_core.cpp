// LZW compressor core.
//
//   1. Size estimate
//   2. The stream writer: codes packed at the widths of the format
//   3. The dictionary: a hash table of slot pairs
//   4. The longest-match search, with its path for runs of one byte
//   5. The three entry points
//
// The search is the greedy longest match; the stream it writes is fixed by
// that and by the order entries are numbered in, whatever the table's
// layout.  What makes it fast:
//   - the step from one input byte to the next depends on one table load and
//     a few operations (no multiply on the chain from one code to the next);
//   - "the string goes on" and "a code is written" are decided without a
//     branch: both outcomes are computed and one is kept, since which one
//     comes is as good as random in real data (a mispredicted branch a code
//     cost more than the whole of the rest); data that does not compress,
//     where nearly every byte misses, takes the branch, which is then
//     foreseen;
//   - the codes of a block of input are packed together afterwards, so the
//     loop over the bytes holds no bit packing;
//   - a run of one byte extends the current string by exactly one entry per
//     code, so its codes are found with no lookup per byte.
#include "lzw/compress_core.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lzw/fill_core.h"
#include "lzw/stream_core.h"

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
    static constexpr struct {
      std::uint32_t count, width;
    } kSteps[] = {{254, 9}, {512, 10}, {1024, 11}, {2048, 12}};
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
std::uint64_t maxCodes(std::uint32_t length) { return std::uint64_t{length} + 2 + length / 3837; }

// ---------------------------------------------------------------------------
// 2. The stream writer

namespace {

// The search writes the codes of a stretch of input (all at one width: the
// width changes only at the events that end a stretch) into a list, which
// its sink then takes as a whole: the stream writer packs them, the list of
// makeCodes() simply keeps them.  So the loop over the input bytes holds no
// bit packing, and few enough values for the registers of a 32-bit host.
//
// Sink interface:
//   codes()             where the next codes of the search go
//   take(end, width)    the codes from codes() up to end are made, at width
//   put(code, width)    one code (the clear, end and run codes)

// The accumulator is the host's word: on 32-bit hosts a 64-bit shift costs
// several instructions.  It goes to the stage byte-reversed, as a
// little-endian store.
static_assert(std::endian::native == std::endian::little);
#if UINTPTR_MAX > 0xFFFFFFFFu
using Acc = std::uint64_t;
inline Acc bigEndian(Acc v) { return __builtin_bswap64(v); }
#else
using Acc = std::uint32_t;
inline Acc bigEndian(Acc v) { return __builtin_bswap32(v); }
#endif

// Codes enter an accumulator from below, so that it always holds the last
// bits of the stream (older ones shift out at the top).  After each code
// the word of the stream that ends with the byte now being filled is stored
// from the accumulator at its place in a small staging buffer: the bytes
// before that one are stored again with the values they already have, the
// one being filled gets its bits so far and zeros.  So packing needs no
// branch on whether a byte was completed.  The staging buffer goes out to
// the stream 32 bytes at a time; it keeps the stores of unfinished bytes
// out of the caller's block, which gets exactly the stream's bytes (and the
// 0 byte after an odd stream), nothing past them.
class StreamWriter {
  static constexpr unsigned kWord = sizeof(Acc);
  static constexpr unsigned kDrain = 32;

 public:
  static constexpr unsigned kMaxTake = 128;  // codes a take() may pass

  StreamWriter(std::uint8_t *out, std::uint32_t room) : out_(out), room_(room) {}
  StreamWriter(const StreamWriter &) = delete;

  std::uint16_t *codes() { return codes_; }

  void take(const std::uint16_t *end, unsigned width) {
    // The accumulator in locals: stores into stage_ could otherwise change
    // it, for all the compiler knows, and it would go through memory.
    // The stage holds a whole take, so that it is drained once a take, not
    // tested after every code (a branch taken at no foreseeable code).
    // Codes go in by groups of kGroup, joined first, so that the stage is
    // stored once a group.
    Acc acc = acc_;
    std::uint32_t bits = bits_;
    const std::uint16_t *code = codes_;
    for (; end - code >= std::ptrdiff_t{kGroup}; code += kGroup) {
      Acc group = code[0];
      for (unsigned i = 1; i < kGroup; ++i) group = group << width | code[i];
      pack(acc, bits, group, kGroup * width);
    }
    for (; code != end; ++code) pack(acc, bits, *code, width);
    acc_ = acc;
    bits_ = bits;
    if (bits_ >= kDrainAt) drain(bits_);
  }

  void put(unsigned code, unsigned width) {
    pack(acc_, bits_, code, width);
    if (bits_ >= kDrainAt) drain(bits_);
  }

  // The last bits zero-filled and the 0 byte after a stream of odd length.
  // False if that does not fit in the room or the stream passes 65535
  // bytes.
  bool finish(std::uint32_t *streamLength) {
    // The byte being filled is staged with its zero bits.
    const std::uint32_t staged = (bits_ + 7) / 8 - kWord;
    const std::uint32_t length = written_ + staged;
    std::uint8_t *const from = stage_ + kWord;
    from[staged] = 0;
    const std::uint32_t total = staged + (length & 1);
    if (failed_ || room_ - written_ < total || length > 65535) return false;
    std::memcpy(out_ + written_, from, total);
    *streamLength = length;
    return true;
  }

 private:
  static constexpr std::uint32_t kDrainAt = 8 * (kWord + kDrain);
  // Codes of up to 12 bits that one store of the stage takes with the up
  // to 7 bits of the byte being filled before them: 2 in a 32-bit word, 4
  // in a 64-bit one.
  static constexpr unsigned kGroup = (8 * kWord - 7) / kMaxWidth;

  // `code` at `width` bits (up to 12, or a group of kGroup codes) into acc
  // and the stage.
  void pack(Acc &acc, std::uint32_t &bits, Acc code, unsigned width) {
    acc = acc << width | code;
    bits += width;
    // The last kWord bytes up to the one being filled: its bits at the top
    // of its byte, zeros below (a shift by 1 to 8).
    const Acc word = bigEndian(acc << (8 - (bits & 7)));
    std::memcpy(stage_ + (bits >> 3) - (kWord - 1), &word, kWord);
  }

  // The whole kDrain-byte units staged go out; what follows them (fewer
  // than kDrain complete bytes and the byte being filled) moves down.
  void drain(std::uint32_t &bits) {
    const std::uint32_t units = ((bits >> 3) - kWord) / kDrain;
    for (std::uint32_t i = 0; i < units; ++i) {
      if (room_ - written_ >= kDrain && !failed_) {
        std::memcpy(out_ + written_, stage_ + kWord + i * kDrain, kDrain);
        written_ += kDrain;
      } else {
        failed_ = true;  // the stream is longer than the room
      }
    }
    std::uint8_t rest[kDrain + 1];
    std::memcpy(rest, stage_ + kWord + units * kDrain, sizeof rest);
    std::memcpy(stage_ + kWord, rest, sizeof rest);
    bits -= 8 * kDrain * units;
  }

  std::uint8_t *const out_;
  const std::uint32_t room_;
  std::uint32_t written_ = 0;  // bytes in out_
  bool failed_ = false;
  Acc acc_ = 0;                     // the stream's last bits, the newest lowest
  std::uint32_t bits_ = 8 * kWord;  // the stream's bits staged, from stage_ + kWord
  // kWord bytes the first words reach back into, fewer than kDrain complete
  // bytes left from the last drain, a take of up to kMaxTake 12-bit codes, the
  // byte being filled and the word after it.
  std::uint8_t stage_[kWord + kDrain + kMaxTake * 12 / 8 + 1 + kWord];
  std::uint16_t codes_[kMaxTake];
};

// The codes as a list, straight where the search writes them.
class CodeList {
 public:
  explicit CodeList(std::uint16_t *at) : at_(at) {}
  std::uint16_t *codes() { return at_; }
  void take(std::uint16_t *end, unsigned /*width*/) { at_ = end; }
  void put(unsigned code, unsigned /*width*/) { *at_++ = static_cast<std::uint16_t>(code); }

 private:
  std::uint16_t *at_;
};

// ---------------------------------------------------------------------------
// 3. The dictionary

// A slot holds an entry as key << 12 | code, with key = (prefix << 8 |
// byte) + 1, so that no key is 0, the empty slot (prefix codes stay below
// 4094: a key fits 20 bits).  Then slot ^ (key << 12) is below 4096 exactly
// when the slot holds that key, and is then the entry's code: one operation
// both tests the key and gives the code.
//
// The 8192 slots make 4096 pairs.  A key's pair is its prefix code xor a
// 12-bit spread of its byte: for one byte, distinct prefixes take distinct
// pairs, and the only operation on the chain from one code to the next is
// the xor.  A pair takes two entries before a key probes on to further
// pairs, in steps that depend on the byte (odd, so that every pair is
// reached).  With at most 3836 entries a generation, no more than 47% of
// the slots are full, and a lookup reads a second pair for about one input
// byte in fifteen.  Slots are only ever filled, the first of a pair first,
// so a pair whose second slot is empty ends the search.
//
// A strip of n bytes defines at most n entries, so a short strip uses only
// the first 2p slots, p a power of two: the one from n up (64 at least) for
// strips of up to 256 bytes, twice that above (a strip of 512 random bytes
// in 512 pairs probes on so often that it loses more than the clearing
// saves), at most half of them full, and only they are cleared for the
// strip (the whole table costs about 650 ns to clear, which a strip of a
// few hundred bytes feels).  Its pairs are taken modulo p, one more
// operation on the chain from one byte to the next: from 512 bytes on in
// a 64-bit build (text and machine code 2.5 % slower there) and from 768 in
// a 32-bit one (strips of 512 bytes 3-26 % faster with the part), that
// costs more than the clearing saves.  The stream is the same whatever the
// table's size.
constexpr std::uint32_t kDictPairs = kDictSlots / 2;
constexpr unsigned kNoCode = 4096;  // slot ^ key at or above: not this key

inline std::uint32_t keyOf(unsigned prefix, unsigned byte) {
  return (prefix << 20) + ((byte + 1) << 12);  // the byte's part is off the chain
}
inline unsigned spreadOf(unsigned byte) { return (byte * 0x9E3779B1u) >> 20; }
inline unsigned stepOf(unsigned byte) { return 2 * byte + 1; }

// The longest strip of a part of the table, and the longest whose part
// has a pair per byte (the power of two from its length up); longer ones
// take twice that.
constexpr unsigned kSmallStrip = sizeof(void *) == 8 ? 511 : 512;
constexpr unsigned kSmallerStrip = 256;

// The table a strip uses: all of it (kWhole), or its first 2 (mask + 1)
// slots.
template <bool kWhole>
struct Table {
  DictSlot *slots;
  unsigned mask;  // pairs - 1

  unsigned pairOf(unsigned prefix, unsigned byte) const { return (prefix ^ spreadOf(byte)) & mask; }
  unsigned after(unsigned pair, unsigned byte) const { return (pair + stepOf(byte)) & mask; }
  DictSlot *at(unsigned pair) const { return slots + 2 * std::size_t{pair}; }
  unsigned pairAt(const DictSlot *p) const { return static_cast<unsigned>((p - slots) >> 1); }
  void reset() const {
    fillBytes(reinterpret_cast<std::uint8_t *>(slots), 0, 2 * (mask + 1) * sizeof(DictSlot));
  }
};

template <>
struct Table<true> {
  DictSlot *slots;

  static unsigned pairOf(unsigned prefix, unsigned byte) { return prefix ^ spreadOf(byte); }
  static unsigned after(unsigned pair, unsigned byte) {
    return (pair + stepOf(byte)) & (kDictPairs - 1);
  }
  DictSlot *at(unsigned pair) const { return slots + 2 * std::size_t{pair}; }
  unsigned pairAt(const DictSlot *p) const { return static_cast<unsigned>((p - slots) >> 1); }
  void reset() const { fillBytes(reinterpret_cast<std::uint8_t *>(slots), 0, kDictBytes); }
};

// Where a lookup ended: the code the current string has after the byte
// (the entry's code on a hit, else the byte itself: a hit is an entry, 258
// or above, so a code below 256 tells a miss), the pair it ended at and
// what that pair holds.  On a miss the key goes to slot(), the first empty
// one (slots are filled the first of a pair first), which holds `second`
// (0, or the pair's second slot itself is that one).
struct Probe {
  unsigned code;
  DictSlot *pair;
  DictSlot first, second;

  bool miss() const { return code < 256; }
  DictSlot *slot() const { return pair + (first != 0); }
};

template <bool kWhole>
inline Probe find(const Table<kWhole> &dict, unsigned prefix, unsigned byte) {
  const std::uint32_t key = keyOf(prefix, byte);
  unsigned pair = dict.pairOf(prefix, byte);
  // (size_t: the index scaled by the load itself.)
  DictSlot *p = dict.at(pair);
  DictSlot first = p[0], second = p[1];
  // The code tested slot by slot (one key is in one slot at most): two
  // conditional moves, the shortest way from the loads to the next byte's.
  unsigned code = byte;
  if (__builtin_expect_with_probability((second ^ key) < kNoCode, 1, 0.5)) code = second ^ key;
  if (__builtin_expect_with_probability((first ^ key) < kNoCode, 1, 0.5)) code = first ^ key;
  // A miss in a full pair probes on (about one byte in fifteen), a miss in
  // a pair with an empty slot ends the search.  One test, so one branch
  // that is seldom taken (two would be coin tosses): code >> 8 is 0 on a
  // miss, when 0 - 0 is 0 and the test is second != 0, and 1 to 15 on a
  // hit, when no slot (below 0xFFE01000) passes 2^32 - 15.  The further
  // pairs in a loop of their own, off the path of the first.
  while (__builtin_expect(second > 0u - (code >> 8), 0)) {
    // A 64-bit build finds the pair again from p here, so that the hot
    // loop keeps one value less (6-10 % faster); a 32-bit one, which spills
    // it either way, keeps it (3 % faster).
    if constexpr (sizeof(void *) == 8) pair = dict.pairAt(p);
    pair = dict.after(pair, byte);
    p = dict.at(pair);
    first = p[0];
    second = p[1];
    if ((second ^ key) < kNoCode) code = second ^ key;
    if ((first ^ key) < kNoCode) code = first ^ key;
  }
  return {code, p, first, second};
}

// Bytes equal to b from p (at least 1) up to end.
std::uint32_t runLength(const std::uint8_t *p, const std::uint8_t *end, unsigned b) {
  const std::uint8_t *q = p + 1;
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi8(static_cast<char>(b));
  for (; end - q >= 16; q += 16) {
    const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                                _mm_loadu_si128(reinterpret_cast<const __m128i *>(q)), want))) &
                            0xFFFF;
    if (differ) return static_cast<std::uint32_t>(q - p) + __builtin_ctz(differ);
  }
#endif
  while (q != end && *q == b) ++q;
  return static_cast<std::uint32_t>(q - p);
}

// ---------------------------------------------------------------------------
// 4. The search

// The greedy longest match: the current string grows by each input byte
// while the dictionary holds the longer string; otherwise its code is
// written and the string followed by that byte becomes entry `next`.  Once
// entry 4093 is defined the generation ends with the byte that was not
// matched and a clear code, and the following byte starts a fresh string.
//
// The state of the search is a Cursor.  The hot loop keeps it in local
// variables (none has its address taken, so all stay in registers) and
// leaves for the rare events: a wider code, the end of a generation, a run.
struct Cursor {
  const std::uint8_t *data;  // the next input byte
  unsigned current;          // the code of the string matched so far
  unsigned next;             // the entry the next miss makes
  unsigned width;            // of the codes written now
  unsigned event;            // next at which the width or generation changes
};

template <class Sink, bool kWhole>
class Matcher {
 public:
  Matcher(Table<kWhole> dict, const std::uint8_t *data, std::uint32_t length, Sink &sink)
      : dict_(dict),
        end_(data + length),
        sink_(sink),
        at_{data, 0, kFirstEntry, kMinWidth, 1u << kMinWidth} {}

  // The whole stream, end code included.
  void run() {
    dict_.reset();
    sink_.put(kClearCode, kMinWidth);
    if (at_.data == end_) {
      sink_.put(kEndCode, kMinWidth);
    } else {
      at_.current = *at_.data++;
      search();
    }
  }

 private:
  enum class Stop { kEnd, kBlock, kEvent, kRun };

  // Blocks of input whose codes a take() passes at once: the stream
  // writer's take for both sinks (more would only make runs be looked for
  // less often).
  static constexpr std::ptrdiff_t kBlock = StreamWriter::kMaxTake;

  void search() {
    for (;;) {
      switch (scan()) {
        case Stop::kEnd:
        case Stop::kBlock:
          sink_.put(at_.current, at_.width);
          // The end code goes at the width of the code that would have
          // made entry `next`: one bit more if that entry passed the width
          // in force.
          sink_.put(kEndCode, widthFor(at_.next));
          return;
        case Stop::kEvent:
          if (!nextEvent()) return;
          break;
        case Stop::kRun:
          if (!extendRun()) return;
          break;
      }
    }
  }

  // The hot loop, until the strip ends or an event comes, in blocks of up
  // to kBlock bytes.  A block is never longer than the misses still to come
  // before the next event (a byte makes one miss at most), so that the
  // event can only come at its end and the loop over its bytes need not
  // look for it.
  //
  // Runs are looked for only in a block that begins with eight equal
  // bytes, or that follows one where a run was found (runs come together:
  // after a run the next one seldom starts a block): runs long enough to
  // gain from the run path still reach it, and other data pays nothing a
  // byte for it.  A block after one that missed
  // on nearly every byte (data that does not compress) is searched with a
  // branch on the miss instead: a branch the predictor then gets right lets
  // the next byte's lookup start before this one's is done.
  Stop scan() {
    Cursor at = at_;
    bool missing = false;  // the last block missed on nearly every byte
    while (at.data != end_) {
      const std::ptrdiff_t left = end_ - at.data;
      const std::ptrdiff_t span = at.event - at.next < kBlock ? at.event - at.next : kBlock;
      std::uint64_t eight = 0;
      if (left >= 8) std::memcpy(&eight, at.data, 8);
      std::uint16_t *const codes = sink_.codes();
      std::uint16_t *made = codes;
      Stop stop = Stop::kBlock;
      if (left >= 8 && (runs_ || eight == (eight & 0xFF) * 0x0101010101010101u)) {
        // The run test reads 3 bytes past the one taken.
        stop =
            scanBlock<true, false>(at, made, at.data + (left - 3 < span ? left - 3 : span), dict_);
        runs_ = stop == Stop::kRun;
      } else if (missing) {
        stop = scanBlock<false, true>(at, made, at.data + (left < span ? left : span), dict_);
      } else {
        stop = scanBlock<false, false>(at, made, at.data + (left < span ? left : span), dict_);
      }
      sink_.take(made, at.width);
      missing = made - codes >= span - span / 8;
      // An event comes first (a run found with it is found again later).
      if (at.next == at.event) stop = Stop::kEvent;
      if (stop != Stop::kBlock) {
        at_ = at;
        return stop;
      }
    }
    at_ = at;
    return Stop::kEnd;
  }

  template <bool kRuns, bool kBranch>
  static Stop scanBlock(Cursor &cursor, std::uint16_t *&list, const std::uint8_t *const blockEnd,
                        const Table<kWhole> dict) {
    // The cursor and the list in locals, written back once (with find()'s
    // further pairs in a loop of their own, the 32-bit build's loop is
    // 8-10 % faster).
    Cursor at = cursor;
    // The list's end is bias + next: a miss makes one code and one entry.
    std::uint16_t *const bias = list - at.next;
    Stop stop = Stop::kBlock;
    while (at.data != blockEnd) {
      const unsigned c = *at.data++;
      if constexpr (kBranch) {
        // Branches on each test, which the predictor then gets right, so
        // that the next byte's lookup starts before this one's is done: the
        // current code after a miss is the byte itself.
        const std::uint32_t key = keyOf(at.current, c);
        unsigned pair = dict.pairOf(at.current, c);
        for (;;) {
          DictSlot *const p = dict.at(pair);
          if (__builtin_expect((p[0] ^ key) < kNoCode, 0)) {
            at.current = p[0] ^ key;
            break;
          }
          if (__builtin_expect((p[1] ^ key) < kNoCode, 0)) {
            at.current = p[1] ^ key;
            break;
          }
          if (__builtin_expect(p[1] == 0, 1)) {
            p[p[0] != 0] = key | at.next;
            bias[at.next++] = static_cast<std::uint16_t>(at.current);
            at.current = c;
            break;
          }
          pair = dict.after(pair, c);
        }
        continue;
      }
      // A miss writes the current code and makes entry `next` in the slot
      // found; a hit stores back what that slot holds, and its code is
      // written over by the next one (the list's end is bias + next).  Both
      // as data, with a mask of all ones for a miss: a compiler turns a
      // condition used three times into a branch, which the data makes a
      // coin toss.  The code is stored before the lookup, which then holds
      // fewer values at once (the 32-bit build spills less).
      bias[at.next] = static_cast<std::uint16_t>(at.current);
      const std::uint32_t key = keyOf(at.current, c);
      const Probe probe = find(dict, at.current, c);
      const unsigned missed = probe.miss();
      const std::uint32_t miss = 0u - missed;
      *probe.slot() = probe.second | ((key | at.next) & miss);
      at.current = probe.code;
      at.next += missed;
      if constexpr (kRuns) {
        // A miss starts a string at c; four equal bytes there make a run
        // worth the run path.
        std::uint32_t four;
        std::memcpy(&four, at.data - 1, 4);
        if (miss & (four == c * 0x01010101u)) {
          stop = Stop::kRun;
          break;
        }
      }
    }
    cursor = at;
    list = bias + at.next;
    return stop;
  }

  // next reached event: a wider code, or the end of the generation (a miss
  // has just made entry 4093 and current is the byte not matched, the
  // following one starts the fresh string).  False once the end code is
  // written.
  bool nextEvent() {
    if (at_.next != kLastEntry + 1) {
      widen();
      return true;
    }
    if (!endGeneration(at_.current, at_.data)) return false;
    at_.current = *at_.data++;
    return true;
  }

  void widen() {
    ++at_.width;
    at_.event = at_.width < kMaxWidth ? 1u << at_.width : kLastEntry + 1;
  }

  // The byte not matched and a clear code; a fresh dictionary.  False, with
  // the end code written, if nothing follows (at `rest`).
  bool endGeneration(unsigned byte, const std::uint8_t *rest) {
    sink_.put(byte, kMaxWidth);
    sink_.put(kClearCode, kMaxWidth);
    dict_.reset();
    at_.next = kFirstEntry;
    at_.width = kMinWidth;
    at_.event = 1u << kMinWidth;
    if (rest != end_) return true;
    sink_.put(kEndCode, kMinWidth);
    return false;
  }

  // The run path.  A string starts with b = current at data - 1, and r
  // bytes of b lie there.  The dictionary holds b, bb, ... up to some b^k
  // (it is closed under prefixes), and nothing else that starts with b can
  // match inside the run.  So the greedy match is b^min(r, k); when r > k
  // it is b^k followed by b: the code of b^k is written, b^(k+1) becomes
  // the next entry and the run goes on r - k bytes further with k + 1.  A
  // code costs no lookup per byte, and the entries made are the ones the
  // byte-by-byte search makes, in the same order.  Once r <= k, the search
  // goes on after b^r, or, when r < k, from b alone (the code of b^r is not
  // at hand, and the search finds it again).  False once the end code is
  // written.
  bool extendRun() {
    const unsigned b = at_.current;
    const std::uint8_t *at = at_.data - 1;  // where the string starts
    std::uint32_t r = runLength(at, end_, b);
    // The longest b^k the dictionary holds, up to r.
    unsigned tip = b;
    std::uint32_t k = 1;
    Probe probe = find(dict_, tip, b);
    while (k < r && !probe.miss()) {
      tip = probe.code;
      ++k;
      probe = find(dict_, tip, b);
    }
    while (k < r) {
      // b^k is the match, b follows and b^(k+1) is not there (probe).
      sink_.put(tip, at_.width);
      *probe.slot() = keyOf(tip, b) | at_.next;
      at += k;
      r -= k;
      const unsigned made = at_.next++;
      if (at_.next == at_.event) {
        if (at_.next == kLastEntry + 1) {
          // The b at `at` is the byte not matched; a fresh string follows.
          if (!endGeneration(b, at + 1)) return false;
          ++at;
          if (--r == 0) {
            at_.current = *at;
            at_.data = at + 1;
            return true;
          }
          tip = b;
          k = 1;
          probe = find(dict_, b, b);
          continue;
        }
        widen();
      }
      tip = made;
      ++k;
      probe = find(dict_, tip, b);  // a miss: nothing follows the newest entry yet
    }
    if (k == r) {
      at_.current = tip;
      at_.data = at + r;
    } else {
      at_.current = b;
      at_.data = at + 1;
    }
    return true;
  }

  const Table<kWhole> dict_;
  const std::uint8_t *const end_;
  bool runs_ = false;  // the last block looked for runs and found one
  Sink &sink_;
  Cursor at_;
};

}  // namespace

// ---------------------------------------------------------------------------
// 5. Entry points

namespace {

// The search over a table the size of the strip (3. The dictionary).
template <class Sink>
void match(DictSlot *dict, const std::uint8_t *data, std::uint32_t length, Sink &sink) {
  if (length > kSmallStrip) return Matcher<Sink, true>({dict}, data, length, sink).run();
  unsigned pairs = 64;
  while (pairs < length) pairs *= 2;
  if (length > kSmallerStrip) pairs *= 2;
  Matcher<Sink, false>({dict, pairs - 1}, data, length, sink).run();
}

}  // namespace

VMError compressStrip(DictSlot *dict, const std::uint8_t *data, std::uint32_t length,
                      std::uint8_t *out, std::uint32_t outRoom, std::uint32_t *streamLength) {
  StreamWriter writer(out, outRoom);
  match(dict, data, length, writer);
  return writer.finish(streamLength) ? VME_OK : VME_LZWLIMIT;
}

VMError makeCodes(DictSlot *dict, const std::uint8_t *data, std::uint32_t length,
                  std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count) {
  if (maxCodes(length) > codeRoom) return VME_LZWLIMIT;
  CodeList list(codes);
  match(dict, data, length, list);
  *count = static_cast<std::uint32_t>(list.codes() - codes);
  return VME_OK;
}

VMError packCodes(const std::uint16_t *codes, std::uint32_t count, std::uint8_t *out,
                  std::uint32_t outRoom, std::uint32_t *streamLength) {
  StreamWriter writer(out, outRoom);
  WidthCounter width;
  bool ended = false;
  for (std::uint32_t i = 0; i < count && !ended; ++i) {
    const unsigned code = codes[i];
    ended = code == kEndCode;
    if (width.width > kMaxWidth) return VME_LZWLIMIT;  // a 13-bit code
    writer.put(code, width.width);
    if (code == kClearCode) width.clear();
    else width.count();
  }
  if (!ended) {
    if (width.width > kMaxWidth) return VME_LZWLIMIT;
    writer.put(kEndCode, width.width);
  }
  return writer.finish(streamLength) ? VME_OK : VME_LZWLIMIT;
}

}  // namespace qelvm::lzw
