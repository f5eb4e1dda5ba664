// String and memory primitives: the byte-wise, platform-free core behind the
// v* exports that differ from the C library's routines.  Strings are
// zero-terminated bytes; comparisons look at bytes as unsigned values.  The
// locale-aware comparisons (vstrcmp, vstrcmpi, vstrncmpi) are Windows calls
// and live in the edge.
#pragma once

#include "qelvm32.h"

namespace qelvm {

// Stores count 16-bit words of value (2 * count bytes); dest need not be
// aligned.
void fillWords(void *dest, VMWord value, VMDWord count);

// -1, 0 or 1: exactly count bytes, not stopping at a zero byte.
VMLong compareBytes(const void *a, const void *b, VMDWord count);

// -1, 0 or 1: at most count characters, stopping at the first difference or
// the first zero; a count of 0 gives 0.
VMShort compareStringsN(const char *a, const char *b, VMWord count);

}  // namespace qelvm
