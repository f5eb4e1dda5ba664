// Fuzz target: the formatter on any format.  The target reads the format's
// directives itself (the grammar only, not the output) to lay out an
// argument block whose string slots point at strings it owns, in the same
// 65536-byte region as the format; the other slots take the input's bytes.
// Widths and precisions above 999 are skipped so the output stays bounded;
// the output buffer is exactly that bound, so any overrun is caught.
//
// Input: the format up to its first 0 byte (or the end), then slot bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/format_core.h"

namespace {

constexpr std::size_t kRegion = 65536;
constexpr std::size_t kMaxString = 64;

// The region: the format at its start, then two strings the slots name.
char *region() {
  static char *base = [] {
    auto *p = static_cast<char *>(std::aligned_alloc(kRegion, kRegion));
    std::memset(p, 'x', kRegion);
    return p;
  }();
  return base;
}

std::size_t digits(const char *&f) {
  std::size_t n = 0;
  while (*f >= '0' && *f <= '9') ++f, ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::size_t formatLength = strnlen(reinterpret_cast<const char *>(data), size);
  if (formatLength > 4096) return -1;
  char *base = region();
  char *format = base;
  std::memcpy(format, data, formatLength);
  format[formatLength] = '\0';
  char *strings = base + 8192;
  std::memcpy(strings, "line\nbreak", 11);
  std::memcpy(strings + 32, "", 1);
  const char *const named[] = {strings, strings + 32, nullptr};

  const std::uint8_t *slotBytes = data + formatLength;
  std::size_t slotLeft = size - formatLength;
  auto take = [&](std::vector<unsigned char> &block, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      block.push_back(slotLeft ? *slotBytes : 0xa5);
      if (slotLeft) ++slotBytes, --slotLeft;
    }
  };

  // Lay out the slots and bound the output as the directives go.
  std::vector<unsigned char> block;
  std::size_t bound = 1;
  unsigned pick = 0;
  for (const char *f = format; *f;) {
    if (*f++ != '%') {
      ++bound;
      continue;
    }
    if (*f == '-') ++f;
    if (*f == '+') ++f;
    if (*f == '0') ++f;
    if (digits(f) > 3) return -1;
    if (*f == '.') {
      ++f;
      if (digits(f) > 3) return -1;
    }
    const bool isLong = *f == 'l';
    if (isLong) ++f;
    if (!*f) break;
    const char c = *f++;
    bound += 999 + 2 * kMaxString + 32;
    switch (c) {
      case 'c':
      case 'd':
      case 'u':
      case 'x':
      case 'o': take(block, 4); break;
      case 'e':
      case 'f':
      case 'g': take(block, 8); break;
      case 'p': take(block, isLong ? 8 : 4); break;
      case 's': {
        const char *s = named[pick++ % 3];
        if (isLong) {
          const auto v = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s));
          block.insert(block.end(), reinterpret_cast<const unsigned char *>(&v),
                       reinterpret_cast<const unsigned char *>(&v) + 4);
        } else {
          if (!s) s = strings;  // a 2-byte slot cannot name the null address
          const auto v = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(s));
          block.insert(block.end(), reinterpret_cast<const unsigned char *>(&v),
                       reinterpret_cast<const unsigned char *>(&v) + 2);
        }
        break;
      }
      default: break;
    }
  }
  // Exactly the laid-out slots, in a block of their size: a directive that
  // took more than its slot would be caught.
  std::vector<unsigned char> args(block);
  args.shrink_to_fit();
  std::vector<char> out(bound);
  const VMLong n = qelvm::formatText(out.data(), format, args.data());
  if (n < 0 || static_cast<std::size_t>(n) >= bound || out[static_cast<std::size_t>(n)] != '\0')
    std::abort();
  return 0;
}
