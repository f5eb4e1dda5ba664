// LZW compressor core.
//
//   1. Size estimate
//   2. The stream writer: codes packed at the widths of the format
//   3. The dictionary and the longest-match search
//   4. The three entry points
#include "lzw/compress_core.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lzw/stream.h"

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
// 2. The stream writer

namespace {

// Codes go into an accumulator of the host's word size and leave it half a
// word at a time, as big-endian bytes straight into the stream: 4 bytes on
// 64-bit hosts, 2 on 32-bit ones (where a 64-bit shift is dear).  Each store
// holds only finished bytes, so nothing is written past the stream; every
// store checks the room.
class StreamWriter {
 public:
  StreamWriter(std::uint8_t *out, std::uint32_t room) : start_(out), at_(out), end_(out + room) {}

  // A code other than the clear and end codes, at the width in force.
  void put(unsigned code) {
    putBits(code);
    if (!width_.count()) failed_ = true;  // a 13-bit code: only from a list
  }
  void clear() {
    putBits(kClearCode);
    width_.clear();
  }
  // The end code, the last bits zero-filled, and the 0 byte after a stream
  // of odd length.  False if the room or 65535 bytes were passed.
  bool finish(std::uint32_t *streamLength) {
    putBits(kEndCode);
    while (bits_ > 0) {
      const unsigned shift = bits_ >= 8 ? bits_ - 8 : 0;
      const std::uint8_t byte = static_cast<std::uint8_t>(bits_ >= 8 ? acc_ >> shift
                                                                     : acc_ << (8 - bits_));
      bits_ = shift;
      if (!putByte(byte)) return false;
    }
    const std::uint32_t length = static_cast<std::uint32_t>(at_ - start_);
    if ((length & 1) && !putByte(0)) return false;
    if (failed_ || length > 65535) return false;
    *streamLength = length;
    return true;
  }

 private:
#if UINTPTR_MAX > 0xFFFFFFFFu
  using Acc = std::uint64_t;
#else
  using Acc = std::uint32_t;
#endif
  static constexpr unsigned kUnitBits = 4 * sizeof(Acc);  // half the accumulator

  void putBits(unsigned code) {
    acc_ = (acc_ << width_.width) | code;
    bits_ += width_.width;
    if (bits_ >= kUnitBits) spill();
  }
  // Stores the oldest kUnitBits bits.
  void spill() {
    bits_ -= kUnitBits;
    Acc unit = acc_ >> bits_;
    if (static_cast<std::size_t>(end_ - at_) < kUnitBits / 8) {
      failed_ = true;
      return;
    }
    for (unsigned i = kUnitBits / 8; i-- > 0;) {
      at_[i] = static_cast<std::uint8_t>(unit);
      unit >>= 8;
    }
    at_ += kUnitBits / 8;
  }
  bool putByte(std::uint8_t byte) {
    if (at_ == end_) return false;
    *at_++ = byte;
    return true;
  }

  std::uint8_t *const start_;
  std::uint8_t *at_;
  std::uint8_t *const end_;
  Acc acc_ = 0;         // the low bits_ bits are not yet stored
  unsigned bits_ = 0;
  bool failed_ = false;
  WidthCounter width_;
};

// The same codes as a list.
struct CodeList {
  std::uint16_t *at;
  void put(unsigned code) { *at++ = static_cast<std::uint16_t>(code); }
  void clear() { put(kClearCode); }
};

// ---------------------------------------------------------------------------
// 3. The dictionary and the search

constexpr unsigned kSlotMask = kDictSlots - 1;

// A slot's key: the prefix code and the byte, plus 1 so that no key is 0,
// the empty slot.  Prefix codes stay below 4094, so a key fits 20 bits.
inline std::uint32_t keyOf(unsigned prefix, unsigned byte) { return (prefix << 8 | byte) + 1; }
// The byte spread over the top bits, the prefix code in the low ones: one
// operation on the chain from one input byte to the next.  Codes are made
// in sequence, so neighbouring slots fill together; a collision therefore
// probes on in steps that depend on the byte (odd, so that every slot is
// reached), not to the next slot.
inline unsigned slotOf(unsigned prefix, unsigned byte) { return (((prefix << 8 | byte) * 0x9E3779B1u) >> 19); }
inline unsigned stepOf(unsigned byte) { return 2 * byte + 1; }

void resetDictionary(DictSlot *dict) { std::memset(dict, 0, kDictBytes); }

// The greedy longest match: the current string grows by each input byte
// while the dictionary holds the longer string; otherwise its code is
// written and the string followed by that byte becomes entry `next`.  Once
// entry 4093 is defined the generation ends with the byte that was not
// matched and a clear code, and the following byte starts a fresh string.
template <class Sink>
void findCodes(DictSlot *dict, const std::uint8_t *data, std::uint32_t length, Sink &sink) {
  resetDictionary(dict);
  sink.clear();
  const std::uint8_t *const end = data + length;
  if (data == end) return;
  unsigned next = kFirstEntry;
  unsigned current = *data++;
  while (data != end) {
    const unsigned c = *data++;
    const std::uint32_t key = keyOf(current, c);
    unsigned slot = slotOf(current, c);
    for (;;) {
      const DictSlot s = dict[slot];
      if ((s >> 12) == key) {
        current = s & 0xFFF;
        goto matched;
      }
      if (s == 0) break;
      slot = (slot + stepOf(c)) & kSlotMask;
    }
    dict[slot] = key << 12 | next;
    sink.put(current);
    current = c;
    if (++next == kLastEntry + 1) {
      sink.put(current);
      resetDictionary(dict);
      sink.clear();
      next = kFirstEntry;
      if (data == end) return;
      current = *data++;
    }
  matched:;
  }
  sink.put(current);
}

}  // namespace

// ---------------------------------------------------------------------------
// 4. Entry points

VMError compressStrip(DictSlot *dict, const std::uint8_t *data, std::uint32_t length,
                      std::uint8_t *out, std::uint32_t outRoom, std::uint32_t *streamLength) {
  StreamWriter writer(out, outRoom);
  findCodes(dict, data, length, writer);
  return writer.finish(streamLength) ? 0 : VME_LZWLIMIT;
}

VMError makeCodes(DictSlot *dict, const std::uint8_t *data, std::uint32_t length,
                  std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count) {
  if (maxCodes(length) > codeRoom) return VME_LZWLIMIT;
  CodeList list{codes};
  findCodes(dict, data, length, list);
  list.put(kEndCode);
  *count = static_cast<std::uint32_t>(list.at - codes);
  return 0;
}

VMError packCodes(const std::uint16_t *codes, std::uint32_t count, std::uint8_t *out,
                  std::uint32_t outRoom, std::uint32_t *streamLength) {
  StreamWriter writer(out, outRoom);
  for (std::uint32_t i = 0; i < count && codes[i] != kEndCode; ++i) {
    if (codes[i] == kClearCode)
      writer.clear();
    else
      writer.put(codes[i]);
  }
  return writer.finish(streamLength) ? 0 : VME_LZWLIMIT;
}

}  // namespace qelvm::lzw
