// The compressor as it was first built, kept as the reference its stream
// must match byte for byte: a binary search tree of siblings per dictionary
// node (no hashing), the codes in a list, then packed 16 bits at a time and
// byte-swapped.  Plain and slow on purpose.
#pragma once

#include <cstdint>
#include <vector>

#include "samples.h"

namespace lzwtest {

inline Codes referenceCodes(const Bytes &strip) {
  SiblingTree tree;
  Codes codes{256};
  unsigned next = 258;
  std::size_t i = 0;
  while (i < strip.size()) {
    unsigned current = strip[i++];
    for (;;) {
      if (i == strip.size()) {
        codes.push_back(static_cast<std::uint16_t>(current));
        break;
      }
      const std::uint8_t c = strip[i++];
      std::uint16_t *link = tree.find(current, c);
      if (*link != 0) {
        current = *link;
        continue;
      }
      tree.define(link, next, c);
      codes.push_back(static_cast<std::uint16_t>(current));
      current = c;
      if (++next == 4094) {
        codes.push_back(static_cast<std::uint16_t>(current));
        tree.reset();
        codes.push_back(256);
        next = 258;
        break;
      }
    }
  }
  codes.push_back(257);
  return codes;
}

// The stream of referenceCodes(), with the 0 byte after an odd stream.
inline Bytes referenceStream(const Bytes &strip) {
  const Codes codes = referenceCodes(strip);
  std::vector<std::uint16_t> words;
  std::uint32_t acc = 0;
  unsigned freeBits = 16, width = 9, next = 258, limit = 512;
  for (std::uint16_t code : codes) {
    if (freeBits > width) {
      acc |= static_cast<std::uint32_t>(code) << (freeBits - width);
      freeBits -= width;
    } else {
      const unsigned d = width - freeBits;
      words.push_back(static_cast<std::uint16_t>(acc | (code >> d)));
      freeBits = 16 - d;
      acc = (static_cast<std::uint32_t>(code) << freeBits) & 0xFFFF;
    }
    if (code == 256) {
      next = 258, width = 9, limit = 512;
    } else if (++next == limit) {
      ++width;
      limit <<= 1;
    }
  }
  std::size_t length = 2 * words.size();
  if (freeBits < 16) {
    words.push_back(static_cast<std::uint16_t>(acc));
    length += freeBits >= 8 ? 1 : 2;
  }
  Bytes stream;
  for (std::uint16_t w : words) {
    stream.push_back(static_cast<std::uint8_t>(w >> 8));
    stream.push_back(static_cast<std::uint8_t>(w));
  }
  stream.resize(length + (length & 1));
  return stream;
}

}  // namespace lzwtest
