// The whole-file exports: thin edges over wholefile_core.cpp (each
// export's contract is in qelvm32.h).
//
//   1. Same file
//   2. Setting the last-write time
//   3. Delete
//   4. Copy
//   5. Rename
#include "fm/wholefile_core.h"

using namespace qelvm::fm;

// ---- 1. Same file ----------------------------------------------------------

/* ===== FMSameFile (QELVM32.@16) ===== */
extern "C" VMBool QELVMAPI FMSameFile(FileSpec *a, FileSpec *b) {
  if (!a || !b) return 0;
  return fmSameFile(a, b);
}

// ---- 2. Setting the last-write time ----------------------------------------

/* ===== FMISetTime (QELVM32.@31) ===== */
extern "C" VMError QELVMAPI FMISetTime(FileSpec *spec, DosDateTime value) {
  if (!spec) return VME_NOSPEC;
  return fmISetTime(spec, value);
}

// ---- 3. Delete -------------------------------------------------------------

/* ===== FMDelete (QELVM32.@8) ===== */
extern "C" void QELVMAPI FMDelete(FileSpec *spec) {
  if (spec) fmDelete(spec);
}

// ---- 4. Copy ---------------------------------------------------------------

/* ===== FMCopyEx (QELVM32.@156) ===== */
extern "C" VMError QELVMAPI FMCopyEx(FileSpec *src, FileSpec *dst, FMCopyProgress progress,
                                     VMDWord user) {
  if (!src || !dst) return VME_NOSPEC;
  return fmCopyEx(src, dst, progress, user);
}

/* ===== FMCopy (QELVM32.@7) ===== */
extern "C" VMError QELVMAPI FMCopy(FileSpec *src, FileSpec *dst) {
  return FMCopyEx(src, dst, nullptr, 0);
}

// ---- 5. Rename -------------------------------------------------------------

/* ===== FMRename (QELVM32.@15) ===== */
extern "C" VMError QELVMAPI FMRename(FileSpec *from, FileSpec *to) {
  if (!from || !to) return VME_NOSPEC;
  return fmRename(from, to);
}
