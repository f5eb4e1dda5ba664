// A second decoder of the stream, plain and slow on purpose, that the
// decompressor's status and output are held against (the core tests, the
// expansion fuzz target): codes read one at a time from the stream's bits,
// strings rebuilt from their prefix chains.  It reads what the decompressor
// reads (generations of up to 4862 codes as other encoders write them,
// strings of any length) and fails where it fails, leaving the whole
// strings before the fault and nothing else.  Needs nothing of the library
// but its status words.
#pragma once

#include <cstdint>
#include <vector>

#include "qelvm32.h"

namespace lzwtest {

// Expands the stream's first `length` bytes (in stream order) into out, at
// most capacity bytes, reading at most codeRoom codes (the clear code
// first included).
inline VMError referenceExpand(const std::uint8_t *stream, std::uint32_t length,
                               std::uint32_t codeRoom, std::uint8_t *out, std::uint32_t capacity) {
  const std::uint64_t totalBits = 8 * std::uint64_t{length};
  std::uint64_t pos = 0;
  std::uint32_t read = 0;
  auto bits = [&](unsigned width, unsigned &code) {
    if (pos + width > totalBits) return false;
    code = 0;
    for (unsigned i = 0; i < width; ++i, ++pos)
      code = code << 1 | ((stream[pos / 8] >> (7 - pos % 8)) & 1);
    return true;
  };
  auto next = [&](unsigned width, unsigned &code) {
    return read++ < codeRoom && bits(width, code);
  };

  unsigned code = 0;
  if (!bits(9, code) || code != 256) return VME_LZWHEADER;
  pos = 0;
  if (!next(9, code)) return VME_LZWDATA;

  struct Entry {
    unsigned prefix, length;
    std::uint8_t byte;
  };
  std::vector<Entry> dict(4096);
  for (unsigned i = 0; i < 256; ++i) dict[i] = {0, 1, static_cast<std::uint8_t>(i)};
  auto firstOf = [&](unsigned c) {
    while (dict[c].length > 1) c = dict[c].prefix;
    return dict[c].byte;
  };
  std::uint32_t written = 0;
  // Writes code c's string, with `extra` (one more byte) when given; false
  // if it does not fit.
  auto put = [&](unsigned c, int extra) {
    const std::uint32_t n = dict[c].length + (extra >= 0);
    if (n > capacity - written) return false;
    std::uint32_t at = written + n;
    if (extra >= 0) out[--at] = static_cast<std::uint8_t>(extra);
    for (unsigned e = c;; e = dict[e].prefix) {
      out[--at] = dict[e].byte;
      if (dict[e].length == 1) break;
    }
    written += n;
    return true;
  };

  enum { kFirst, kNoEntry, kStrings } phase = kFirst;
  unsigned entry = 258, prev = 0;  // the entry the next string code defines
  for (;;) {
    const unsigned width = phase != kStrings ? 9
                           : entry < 511     ? 9
                           : entry < 1023    ? 10
                           : entry < 2047    ? 11
                                             : 12;
    if (!next(width, code)) return VME_LZWDATA;
    if (code == 257) return VME_OK;
    if (code == 256) {
      phase = kFirst;
      continue;
    }
    if (phase == kNoEntry) return VME_LZWDATA;
    if (phase == kFirst) {
      // A first code above 255 writes its low byte and names no entry.
      if (written == capacity) return VME_LZWDATA;
      out[written++] = static_cast<std::uint8_t>(code);
      phase = code > 255 ? kNoEntry : kStrings;
      entry = 258;
      prev = code;
      continue;
    }
    if (entry == 5119 || code > entry) return VME_LZWDATA;  // 4862 codes at most
    // A code naming the entry it defines (only while entry <= 4095): the
    // previous string and its first byte.
    const bool defining = code == entry;
    const std::uint8_t first = firstOf(defining ? prev : code);
    if (!(defining ? put(prev, first) : put(code, -1))) return VME_LZWDATA;
    if (entry <= 4095) dict[entry] = {prev, dict[prev].length + 1, first};
    ++entry;
    prev = code;
  }
}

}  // namespace lzwtest
