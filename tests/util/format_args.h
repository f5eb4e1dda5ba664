// Argument blocks for the formatter's tests: slots laid out as a 32-bit
// caller pushes them, and an arena in one 65536-byte-aligned region for the
// format and its strings (the %s slot holds only an address's low 16 bits).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fmttest {

class Arena {
 public:
  Arena() : mem_(3 * 65536, '\xa5') {
    const auto at = reinterpret_cast<std::uintptr_t>(mem_.data());
    base_ = mem_.data() + ((65536 - at % 65536) % 65536);
  }
  // A copy of s (with its terminator) inside the region.
  const char *put(const std::string &s) {
    char *p = base_ + used_;
    std::memcpy(p, s.c_str(), s.size() + 1);
    used_ += s.size() + 1;
    return p;
  }
  void reset() { used_ = 0; }

 private:
  std::vector<char> mem_;
  char *base_;
  std::size_t used_ = 0;
};

struct Args {
  std::vector<unsigned char> bytes;
  Args &i(std::uint32_t v) { return raw(&v, 4); }
  Args &d(double v) { return raw(&v, 8); }
  Args &s16(const char *p) {
    const auto v = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
    return raw(&v, 2);
  }
  Args &s32(const char *p) {
    const auto v = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
    return raw(&v, 4);
  }
  Args &raw(const void *v, std::size_t n) {
    const auto *b = static_cast<const unsigned char *>(v);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
  }
};

}  // namespace fmttest
