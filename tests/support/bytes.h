// Test data: bytes that tell their places apart, so that a test sees which
// bytes a call moved, and where to.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "qelvm32.h"

namespace qelvm::test {

// n bytes that differ from their neighbours and repeat only after far more
// than a copy's step (63,488 bytes); another seed gives other bytes at
// every place.
inline std::string pattern(std::size_t n, unsigned seed = 0) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251 + seed * 131);
  return s;
}

// The same bytes as a vector.
inline std::vector<VMByte> patternBytes(std::size_t n, unsigned seed = 0) {
  const std::string s = pattern(n, seed);
  return std::vector<VMByte>(s.begin(), s.end());
}

// n lower-case letters in the same manner: text without a zero byte, for
// formats that end at one (the clipboard's text).
inline std::string letters(std::size_t n) {
  std::string s(n, 'a');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
  return s;
}

// n bytes of text that compresses, as a host's documents do: words and
// digits in an order the seed picks.
inline std::string words(std::size_t n, unsigned seed) {
  static const char kWords[][8] = {"alpha ", "beta ", "gamma ", "delta\n", "eps ", "zeta "};
  std::string out;
  unsigned x = seed * 2654435761u + 1;
  while (out.size() < n) {
    x = x * 1103515245u + 12345u;
    out += kWords[(x >> 16) % 6];
    out += static_cast<char>('0' + (x >> 8) % 10);
  }
  out.resize(n);
  return out;
}

}  // namespace qelvm::test
