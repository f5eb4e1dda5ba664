// Native files: giving up and taking back a file's operating-system handle
// (the detached mode) and the native open.
#pragma once

#include "qelvm32.h"

namespace qelvm::fm {

// Closes osHandle if held; a detached file also records its last-write
// stamp in savedStamp.  FSF_OPEN is not touched.
void releaseHandle(FileSpec *spec);

// Opens the file again by name with the access and sharing its flags say,
// positions at curPos and, when detached, refuses a file changed since the
// release (VME_CHANGED).  On failure the file counts as closed.
VMError acquireHandle(FileSpec *spec);

}  // namespace qelvm::fm
