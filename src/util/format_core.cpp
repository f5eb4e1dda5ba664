// Formatted output core.
//
//   1. Output, argument slots, field writer
//   2. Conversions: decimal, hexadecimal, fixed-point
//   3. The scanner and its directives
#include "util/format_core.h"

#include <cstdint>
#include <cstring>

namespace qelvm {

namespace {

// ---------------------------------------------------------------------------
// 1. Output, argument slots, field writer

struct Output {
  char *p;
  std::uint32_t count;
  void put(char c) {
    *p++ = c;
    ++count;
  }
  void fill(char c, std::uint32_t n) {
    while (n--) put(c);
  }
};

struct Slots {
  const unsigned char *p;
  std::uint32_t u32() {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
  }
  std::uint16_t u16() {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    p += 2;
    return v;
  }
  double f64() {
    double v;
    std::memcpy(&v, p, 8);
    p += 8;
    return v;
  }
};

// The text as a field of `width`: pads on the left, or on the right when
// left-justified (with the same pad character, so "0" pads right too); a
// carriage return goes before every line feed and does not count.
void field(Output &out, const char *text, std::uint32_t n, std::uint32_t width, char pad,
           bool left) {
  const std::uint32_t pads = width > n ? width - n : 0;
  if (!left) out.fill(pad, pads);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (text[i] == '\n') out.put('\r');
    out.put(text[i]);
  }
  if (left) out.fill(pad, pads);
}

// ---------------------------------------------------------------------------
// 2. Conversions.  Each writes its text backwards from `end` and returns
//    where it begins.

char *decimal(char *end, std::uint32_t v) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  return end;
}

char *hexadecimal(char *end, std::uint32_t v) {
  static const char kDigits[] = "0123456789abcdef";
  do {
    *--end = kDigits[v & 15];
    v >>= 4;
  } while (v);
  return end;
}

// Rounds to double precision where the FPU would keep more (x87).
double toDouble(double v) {
  volatile double r = v;
  return r;
}

// Fixed-point text of at most 22 characters: sign, integer part, '.', and
// `decimals` digits made by repeated multiplication by 10, truncated.
// Outside the unsigned 32-bit integer part a fixed text stands instead.
std::uint32_t fixedPoint(char *text, double v, unsigned decimals) {
  const char *fixed = nullptr;
  if (v != v) {
    fixed = "nan";
  } else if (v >= 4294967296.0) {
    fixed = v > 1.7976931348623157e308 ? "inf" : "overflow";
  } else if (v <= -4294967296.0) {
    fixed = v < -1.7976931348623157e308 ? "-inf" : "-overflow";
  }
  if (fixed) {
    const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(fixed));
    std::memcpy(text, fixed, n);
    return n;
  }

  char *p = text;
  if (v < 0.0) {
    *p++ = '-';
    v = -v;
  }
  const std::uint32_t whole = static_cast<std::uint32_t>(v);
  char digits[10];
  char *start = decimal(digits + 10, whole);
  const std::size_t n = static_cast<std::size_t>(digits + 10 - start);
  std::memcpy(p, start, n);
  p += n;
  *p++ = '.';
  double fraction = toDouble(v - whole);
  for (unsigned i = 0; i < decimals; ++i) {
    const double product = toDouble(fraction * 10);
    unsigned digit = static_cast<unsigned>(product);
    if (digit > 9) digit = 9;
    *p++ = static_cast<char>('0' + digit);
    fraction = toDouble(product - digit);
  }
  return static_cast<std::uint32_t>(p - text);
}

// The string's address from the low bits that a slot holds (see the header).
const char *stringAddress(const char *at, std::uint32_t low, unsigned lowBits) {
  if (lowBits == 32 && (sizeof(std::uintptr_t) <= 4 || low == 0))
    return reinterpret_cast<const char *>(static_cast<std::uintptr_t>(low));
  const std::uintptr_t keep = ~((std::uintptr_t{1} << lowBits) - 1);
  return reinterpret_cast<const char *>((reinterpret_cast<std::uintptr_t>(at) & keep) | low);
}

// ---------------------------------------------------------------------------
// 3. The scanner

// A run of decimal digits; saturates instead of wrapping.
std::uint32_t number(const char *&f) {
  std::uint32_t v = 0;
  while (*f >= '0' && *f <= '9') {
    const std::uint32_t digit = static_cast<std::uint32_t>(*f++ - '0');
    v = v > (0x7FFFFFFFu - digit) / 10 ? 0x7FFFFFFFu : v * 10 + digit;
  }
  return v;
}

}  // namespace

VMLong formatText(char *buffer, const char *format, const void *args) {
  Output out{buffer, 0};
  Slots slots{static_cast<const unsigned char *>(args)};
  const char *f = format;
  char text[24];
  char *const textEnd = text + sizeof text;

  while (*f) {
    if (*f != '%') {
      out.put(*f++);
      continue;
    }
    ++f;
    // Flags, only in the order '-', '+', '0', each once.
    const bool left = *f == '-';
    if (left) ++f;
    if (*f == '+') ++f;  // accepted, no effect
    const char pad = *f == '0' ? '0' : ' ';
    if (pad == '0') ++f;
    const std::uint32_t width = number(f);
    bool hasPrecision = false;
    std::uint32_t precision = 0;
    if (*f == '.') {
      ++f;
      hasPrecision = true;
      precision = number(f);
    }
    const bool isLong = *f == 'l';
    if (isLong) ++f;
    const char *at = f;
    const char conversion = *f;
    if (conversion == '\0') break;  // a directive cut by the end prints nothing
    ++f;

    switch (conversion) {
      case 'c': out.put(static_cast<char>(slots.u32() & 0xFF)); break;
      case 'd': {
        const std::uint32_t v = slots.u32();
        const bool negative = v & 0x80000000u;
        char *start = decimal(textEnd, negative ? 0u - v : v);
        if (negative) *--start = '-';
        field(out, start, static_cast<std::uint32_t>(textEnd - start), width, pad, left);
        break;
      }
      case 'u': {
        char *start = decimal(textEnd, slots.u32());
        field(out, start, static_cast<std::uint32_t>(textEnd - start), width, pad, left);
        break;
      }
      case 'x':
      case 'o': {
        char *start = hexadecimal(textEnd, slots.u32());
        field(out, start, static_cast<std::uint32_t>(textEnd - start), width, pad, left);
        break;
      }
      case 'e':
      case 'f':
      case 'g': {
        const unsigned decimals =
            hasPrecision && precision > 0 ? (precision > 10 ? 10 : precision) : 10;
        const std::uint32_t n = fixedPoint(text, slots.f64(), decimals);
        field(out, text, n, width, pad, left);
        break;
      }
      case 'p': {
        // Right-justified in 4 whatever '-' says; with l, second slot first.
        const std::uint32_t first = slots.u32();
        if (isLong) {
          char *start = hexadecimal(textEnd, slots.u32());
          field(out, start, static_cast<std::uint32_t>(textEnd - start), 4, pad, false);
          out.put(':');
        }
        char *start = hexadecimal(textEnd, first);
        field(out, start, static_cast<std::uint32_t>(textEnd - start), 4, pad, false);
        break;
      }
      case 's': {
        const char *s =
            isLong ? stringAddress(at, slots.u32(), 32) : stringAddress(at, slots.u16(), 16);
        if (!s) s = "(null)";
        std::uint32_t n = 0;
        while ((!hasPrecision || n < precision) && s[n]) ++n;
        field(out, s, n, width, ' ', left);
        break;
      }
      default:
        out.put(conversion);  // "%%", "%i", "%X" ...: the character itself
        break;
    }
  }
  *out.p = '\0';
  return static_cast<VMLong>(out.count);
}

}  // namespace qelvm
