// Text: the system's ANSI code page, in which every 8-bit name and text of
// the library is written, and the user's locale.
#pragma once

#include <cstddef>

namespace qelvm::os {

// Whether byte opens a double-byte character of the ANSI code page; never
// true on a single-byte code page.
bool isLeadByte(unsigned char byte);

// units UTF-16 code units converted with the ANSI code page into out, at
// most room bytes and no terminator; a character that does not fit whole
// is left out, and so is everything after it.  The bytes written.  The
// platform's string loader (LoadStringA) converts the same way.
std::size_t toAnsi(const char16_t *text, std::size_t units, char *out, std::size_t room);

// The order of two texts by the user's locale: < 0, 0 or > 0.  Linguistic,
// on Windows and Wine alike: distinct texts can compare equal (straße and
// strasse, a soft hyphen and none, æ and ae), so it is no test of one file
// name against another.  compareIgnoringCase ignores letter case as well.
int compareInLocale(const char *a, const char *b);
int compareIgnoringCase(const char *a, const char *b);

// Lowers the letters of text in place, each character on its own, by the
// ANSI code page and the user's locale.
void lowerInPlace(char *text);

}  // namespace qelvm::os
