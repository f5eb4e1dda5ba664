// Test data for the codec: an independent writer of LZW streams (codes at
// the widths of the format, counted as the format counts them) and sample
// strips.  Needs nothing of the library.
#pragma once

#include <cstdint>
#include <vector>

namespace lzwtest {

using Bytes = std::vector<std::uint8_t>;
using Codes = std::vector<std::uint16_t>;

// Width of the k-th code after a clear code (k from 1), clear codes not
// counted, straight from the format's table.
inline unsigned widthOf(unsigned k) { return k <= 254 ? 9 : k <= 766 ? 10 : k <= 1790 ? 11 : 12; }

// Packs codes most significant bit first at the widths of widthOf(), last
// byte zero-filled.  Unlike the compressor it writes any sequence, 13-bit
// widths too (as 12 bits, the widest a reader could take).
inline Bytes writeStream(const Codes &codes) {
  Bytes out;
  std::uint64_t acc = 0;
  unsigned bits = 0, k = 0;
  for (std::uint16_t code : codes) {
    unsigned width = widthOf(k == 0 ? 1 : k);
    acc = (acc << width) | code;
    bits += width;
    while (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
    }
    k = code == 256 ? 1 : k + 1;
  }
  if (bits) out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
  return out;
}

// The strings of a plain LZW writer: per entry its last byte and a binary
// search tree of the entries that extend it by one byte (no hashing).
struct SiblingTree {
  struct Node {
    std::uint8_t byte = 0;
    std::uint16_t child = 0, lower = 0, higher = 0;
  };
  std::vector<Node> dict;

  SiblingTree() { reset(); }
  // The 256 literal entries alone.
  void reset() {
    dict.assign(4096, Node{});
    for (unsigned i = 0; i < 256; ++i) dict[i].byte = static_cast<std::uint8_t>(i);
  }
  // The link that holds the entry for the string of `current` followed by
  // c: that entry, or 0 where define() would put it.
  std::uint16_t *find(unsigned current, std::uint8_t c) {
    std::uint16_t *link = &dict[current].child;
    while (*link != 0 && dict[*link].byte != c)
      link = c < dict[*link].byte ? &dict[*link].lower : &dict[*link].higher;
    return link;
  }
  void define(std::uint16_t *link, unsigned code, std::uint8_t c) {
    *link = static_cast<std::uint16_t>(code);
    dict[code].byte = c;
  }
};

// The streams of another encoder: greedy LZW as ours, but its clear code
// comes after `k` codes of a generation.  Entries are defined while a
// 12-bit code can name them (up to 4095); codes after that define none.
inline Bytes foreignStream(const Bytes &strip, unsigned k) {
  SiblingTree tree;
  Codes codes{256};
  unsigned next = 258, inGeneration = 0;
  std::size_t i = 0;
  auto put = [&](unsigned code) {
    codes.push_back(static_cast<std::uint16_t>(code));
    if (++inGeneration == k) {
      codes.push_back(256);
      tree.reset();
      next = 258;
      inGeneration = 0;
      return true;
    }
    return false;
  };
  while (i < strip.size()) {
    unsigned current = strip[i++];
    for (;;) {
      if (i == strip.size()) {
        put(current);
        break;
      }
      const std::uint8_t c = strip[i++];
      std::uint16_t *link = tree.find(current, c);
      if (*link != 0) {
        current = *link;
        continue;
      }
      if (next <= 4095) tree.define(link, next, c);
      ++next;
      const bool cleared = put(current);
      current = c;
      if (cleared) {
        --i;  // the byte starts the new generation
        break;
      }
    }
  }
  codes.push_back(257);
  return writeStream(codes);
}

// Sample strips: deterministic, so failures reproduce.
inline Bytes randomBytes(std::size_t n, std::uint32_t seed) {
  Bytes b(n);
  for (auto &x : b) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<std::uint8_t>(seed >> 24);
  }
  return b;
}

inline Bytes textBytes(std::size_t n) {
  static const char *const kWords[] = {"the ", "strip ",   "is ",    "compressed ", "into ",
                                       "one ", "stream; ", "codes ", "of ",         "nine\n"};
  Bytes b;
  std::uint32_t seed = 7;
  while (b.size() < n) {
    seed = seed * 1664525u + 1013904223u;
    for (const char *p = kWords[(seed >> 16) % 10]; *p && b.size() < n; ++p) b.push_back(*p);
  }
  return b;
}

// A smooth 8-bit gray ramp with a little noise, like a scanned image row.
inline Bytes grayBytes(std::size_t n) {
  Bytes b(n);
  std::uint32_t seed = 3;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    b[i] = static_cast<std::uint8_t>((i % 512) / 4 + ((seed >> 29) & 3));
  }
  return b;
}

}  // namespace lzwtest
