// The benchmark strips: 23,309 bytes (the largest strip) of each kind of
// data, from real files where the kind has one.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qelvmbench {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kStrip = 23309;

struct Strip {
  const char *kind;
  Bytes data;
};

inline Bytes readFile(const std::string &path, std::size_t skip = 0) {
  std::ifstream in(path, std::ios::binary);
  Bytes b(std::istreambuf_iterator<char>(in), {});
  if (b.size() < skip + kStrip) return {};
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(skip),
               b.begin() + static_cast<std::ptrdiff_t>(skip + kStrip));
}

// text, a gray photograph, machine code, zeros, random bytes.  An empty
// strip means its file is missing.  root goes before the system's own paths
// (under Wine, "Z:" reaches the Linux file system).
inline std::vector<Strip> strips(const std::string &fixtures, const std::string &program,
                                 const std::string &root = "") {
  Bytes random(kStrip);
  std::uint32_t seed = 1;
  for (auto &b : random) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return {
      {"text", readFile(root + "/usr/share/common-licenses/GPL-3")},
      {"gray", readFile(fixtures + "/lzw/board-gray.pgm", 15 + 360 * 60)},
      {"code", readFile(program, 4096)},
      {"zeros", Bytes(kStrip, 0)},
      {"random", random},
  };
}

}  // namespace qelvmbench
