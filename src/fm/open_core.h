// Opening, creating and closing files of every kind, and the write-access
// check: the cores of FMOpen, FMOpenCreate, FMClose and FMCheckAccess
// (open.cpp), with the buffering layer's steps around the kind's own.
#pragma once

#include "qelvm32.h"

namespace qelvm::fm {

// FMOpenCreate and FMOpen, spec not null: curPos 0 and FSF_OPEN cleared
// first; the file's buffering block is made (from its file system's
// defaults) before the kind opens the file and released again when the
// open fails, so that no block stays on a closed file.  Buffering itself
// never makes an open fail.  VME_OK or the open's status.
VMError fmOpenCreate(FileSpec *spec);
VMError fmOpen(FileSpec *spec, VMDWord mode);

// FMClose, spec not null.
void fmClose(FileSpec *spec);

// FMCheckAccess, spec not null: pending buffered data out first (read
// buffers dropped), then the kind's commit.  The write-out's failure is
// the result, although the commit still runs.
VMError fmCheckAccess(FileSpec *spec);

}  // namespace qelvm::fm
