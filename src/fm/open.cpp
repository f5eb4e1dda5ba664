// The exports that open, create and close files, and the write-access
// check: thin edges over open_core.cpp.
#include "fm/open_core.h"

using namespace qelvm::fm;

/* ===== FMOpenCreate (QELVM32.@12) ===== */
// VME_OK, VME_NOSPEC, VME_TEMP, VME_CREATE, the write-access check's
// status, or the dispatcher's (installed file systems).
extern "C" VMError QELVMAPI FMOpenCreate(FileSpec *spec) {
  if (!spec) return VME_NOSPEC;
  return fmOpenCreate(spec);
}

/* ===== FMOpen (QELVM32.@13) ===== */
// VME_OK, VME_NOSPEC, VME_OPEN, the write-access check's status (modes 1
// and 300), or the dispatcher's (installed file systems).
extern "C" VMError QELVMAPI FMOpen(FileSpec *spec, VMDWord mode) {
  if (!spec) return VME_NOSPEC;
  return fmOpen(spec, mode);
}

/* ===== FMClose (QELVM32.@6) ===== */
extern "C" void QELVMAPI FMClose(FileSpec *spec) {
  if (spec) fmClose(spec);
}

/* ===== FMCheckAccess (QELVM32.@141) ===== */
// Commits a native file open for writing to disk and opens it again at the
// same position.  VME_OK (also when there is nothing to check),
// VME_NOSPEC, FMTime's status, the mapped error of re-stamping or
// reopening, or VME_ACCESS when the handle cannot be closed.  Pending
// buffered data go out first (read buffers are dropped); their failed
// write-out is the result, although the check still runs.
extern "C" VMError QELVMAPI FMCheckAccess(FileSpec *spec) {
  if (!spec) return VME_NOSPEC;
  return fmCheckAccess(spec);
}
