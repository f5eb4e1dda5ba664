// The whole-file exports: thin edges over wholefile_core.cpp.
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
// Nonzero when both name the same file: native files by volume and file
// index where both can be opened, else by their full, then short, paths
// ignoring case character by character; installed file systems by their
// own sameFile (0 when they have none).  FileSpecs of two file systems
// never match.
extern "C" VMBool QELVMAPI FMSameFile(FileSpec *a, FileSpec *b) {
  if (!a || !b) return 0;
  return fmSameFile(a, b);
}

// ---- 2. Setting the last-write time ----------------------------------------

/* ===== FMISetTime (QELVM32.@31) ===== */
// Gives a native or FS_STORAGE file the last-write time `value` (local
// time).  VME_OK (also for value 0, which changes nothing, and for other
// file systems); FMOpen's status when a closed native file cannot be
// opened; 0xFFFF when the value does not convert or the platform refuses
// it; VME_NOSPEC for a null FileSpec.  A native file keeps the open state
// it had.
extern "C" VMError QELVMAPI FMISetTime(FileSpec *spec, DosDateTime value) {
  if (!spec) return VME_NOSPEC;
  return fmISetTime(spec, value);
}

// ---- 3. Delete -------------------------------------------------------------

/* ===== FMDelete (QELVM32.@8) ===== */
// Closes the file if open, then removes it; nothing is reported.
extern "C" void QELVMAPI FMDelete(FileSpec *spec) {
  if (spec) fmDelete(spec);
}

// ---- 4. Copy ---------------------------------------------------------------

/* ===== FMCopyEx (QELVM32.@156) ===== */
// Copies src onto dst (created or emptied unless it is open) and gives the
// copy src's last-write stamp (the current time for a source on an
// installed file system).  VME_OK; VME_NOSOURCE for a missing native
// source; VME_SAMEFILE; the failing step's status, with dst deleted;
// 0xFFFF when progress returns 0, dst deleted too; FMISetTime's status
// when only the stamp could not be set; VME_NOSPEC for a null FileSpec.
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
// Gives `from` the name held in `to`.  Native and FS_STORAGE files move on
// disk; a file already at the new name is replaced only when the move
// succeeds (a failed rename leaves both files as they were and returns the
// mapped error).  Other file systems only change the name in `from` (cut
// to 31 characters, in `to` too): VME_OK.  VME_NOSPEC for a null FileSpec.
extern "C" VMError QELVMAPI FMRename(FileSpec *from, FileSpec *to) {
  if (!from || !to) return VME_NOSPEC;
  return fmRename(from, to);
}
