// The exports that open, create and close files, and the write-access
// check: thin edges over open_core.cpp (each export's contract is in
// qelvm32.h).
#include "fm/open_core.h"

using namespace qelvm::fm;

/* ===== FMOpenCreate (QELVM32.@12) ===== */
extern "C" VMError QELVMAPI FMOpenCreate(FileSpec *spec) {
  if (!spec) return VME_NOSPEC;
  return fmOpenCreate(spec);
}

/* ===== FMOpen (QELVM32.@13) ===== */
extern "C" VMError QELVMAPI FMOpen(FileSpec *spec, VMDWord mode) {
  if (!spec) return VME_NOSPEC;
  return fmOpen(spec, mode);
}

/* ===== FMClose (QELVM32.@6) ===== */
extern "C" void QELVMAPI FMClose(FileSpec *spec) {
  if (spec) fmClose(spec);
}

/* ===== FMCheckAccess (QELVM32.@141) ===== */
extern "C" VMError QELVMAPI FMCheckAccess(FileSpec *spec) {
  if (!spec) return VME_NOSPEC;
  return fmCheckAccess(spec);
}
