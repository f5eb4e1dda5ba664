// Formatted output core behind lsprintf and lvsprintf.  Platform-free.
#pragma once

#include "qelvm32.h"

namespace qelvm {

// Formats `format` into buffer, taking arguments from the argument block
// `args`: contiguous little-endian slots as a 32-bit caller lays out its
// variable arguments (4 bytes for integers, characters and pointers, 8 for a
// double, 2 for %s without l).  Always stores the terminating zero; returns
// the number of characters stored before it.  The caller provides the room:
// there is no size.
//
// An address slot holds the low 32 bits (%ls, %lp) or 16 bits (%s) of a
// string's address; the bits above come from the address of the format
// character being read.  On the 32-bit target a 4-byte slot is thus the
// whole address; a 4-byte slot of 0 is the null address.
VMLong formatText(char *buffer, const char *format, const void *args);

}  // namespace qelvm
