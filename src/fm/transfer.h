// The read and write cores through which every byte of every file passes.
#pragma once

#include "qelvm32.h"

namespace qelvm::fm {

// viaBuffer true lets the buffering layer serve the request first; false
// sends it straight to the file system (the buffering layer's own fills and
// write-outs, FMSetEOF's own write, the copy).  On success curPos is
// pos + count.
VMError readCore(FileSpec *spec, VMDWord pos, VMWord count, void *buffer, bool viaBuffer);
VMError writeCore(FileSpec *spec, VMDWord pos, VMWord count, const void *buffer, bool viaBuffer);

}  // namespace qelvm::fm
