// Text on Windows.
#include "os/text.h"

#include <windows.h>

namespace qelvm::os {

static_assert(sizeof(char16_t) == sizeof(WCHAR));

bool isLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

std::size_t toAnsi(const char16_t *units16, std::size_t units, char *out, std::size_t room) {
  if (units == 0 || room == 0) return 0;
  const WCHAR *text = reinterpret_cast<const WCHAR *>(units16);
  CPINFO cp;
  if (GetCPInfo(CP_ACP, &cp) && cp.MaxCharSize == 1) {
    // One byte per unit: the first `room` units are the bytes that fit.
    int n = static_cast<int>(units < room ? units : room);
    int put = WideCharToMultiByte(CP_ACP, 0, text, n, out, n, nullptr, nullptr);
    return put > 0 ? static_cast<std::size_t>(put) : 0;
  }
  int whole = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(units), out,
                                  static_cast<int>(room), nullptr, nullptr);
  if (whole > 0) return static_cast<std::size_t>(whole);
  // Too long for room (the conversion then fails as a whole): unit by unit,
  // as long as each character fits.
  std::size_t used = 0;
  for (std::size_t i = 0; i < units; ++i) {
    char bytes[8];
    int n = WideCharToMultiByte(CP_ACP, 0, text + i, 1, bytes, sizeof bytes, nullptr, nullptr);
    if (n <= 0 || used + static_cast<std::size_t>(n) > room) break;
    for (int k = 0; k < n; ++k) out[used++] = bytes[k];
  }
  return used;
}

int compareInLocale(const char *a, const char *b) { return lstrcmpA(a, b); }
int compareIgnoringCase(const char *a, const char *b) { return lstrcmpiA(a, b); }

void lowerInPlace(char *text) { CharLowerA(text); }

}  // namespace qelvm::os
