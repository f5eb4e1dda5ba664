// Whole-file operations: the native helpers shared by copy and rename.
#pragma once

#include "qelvm32.h"

namespace qelvm::fm {

// Whether two native paths name one file: one volume and file index where
// both files can be opened, else equal full paths ignoring case (character
// by character), else equal short paths (which only existing files have).
bool sameNativeFile(const char *a, const char *b);

// Moves the file `from` to the name `to`, replacing a file there only when
// the move succeeds: 0 or the mapped error, both files as they were after
// a failure.  Uses the platform's replacing rename on one volume; across
// volumes a copy beside `to` that takes its name only once the source is
// known to go; where the platform has no replacing move, moveAside.
VMError moveReplacing(const char *from, const char *to);

// The same with plain moves only: a file at `to` is parked under a unique
// name beside it, and put back when the move fails.
VMError moveAside(const char *from, const char *to);

}  // namespace qelvm::fm
