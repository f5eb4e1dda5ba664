// The benchmark strips: 256 distinct strips of 23,309 bytes (the largest
// strip) of each kind, cut evenly from files that scripts/bench.sh makes of
// real files of the machine (English text, 8-bit gray photographs, machine
// code), and zeros and random bytes.  Every strip differs from the others,
// as the strips of a real image do: a decoder run on one strip over and
// over learns it and flatters the slower code.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qelvmbench {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kStrip = 23309;
constexpr std::size_t kStrips = 256;

struct Kind {
  const char *name;
  std::vector<Bytes> strips;  // empty if its file is missing or too short
};

inline std::vector<Bytes> cut(const Bytes &all) {
  std::vector<Bytes> strips;
  if (all.size() < kStrips * kStrip) return strips;
  const std::size_t step = (all.size() - kStrip) / (kStrips - 1);
  for (std::size_t i = 0; i < kStrips; ++i) {
    const auto at = all.begin() + static_cast<std::ptrdiff_t>(i * step);
    strips.emplace_back(at, at + static_cast<std::ptrdiff_t>(kStrip));
  }
  return strips;
}

inline Bytes readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// text.bin, gray.bin and code.bin in dataDir (see scripts/bench.sh).
inline std::vector<Kind> kinds(const std::string &dataDir) {
  Bytes random(kStrips * kStrip);
  std::uint32_t seed = 1;
  for (auto &b : random) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  std::vector<Bytes> zeroStrips(kStrips, Bytes(kStrip, 0));
  return {
      {"text", cut(readFile(dataDir + "/text.bin"))},
      {"gray", cut(readFile(dataDir + "/gray.bin"))},
      {"code", cut(readFile(dataDir + "/code.bin"))},
      {"zeros", zeroStrips},
      {"random", cut(random)},
  };
}

}  // namespace qelvmbench
