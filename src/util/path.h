// The Windows side of the path helpers (path_core.h): the lead bytes of the
// system's ANSI code page, for the directory part of a native path.
#pragma once

namespace qelvm {

// Whether byte opens a double-byte character of the system's ANSI code page
// (IsDBCSLeadByte); never true on a single-byte code page.
bool ansiLeadByte(unsigned char byte);

}  // namespace qelvm
