// The exported reads, writes, seeks, lengths and flush: thin edges over
// transfer_core.cpp.
//
//   1. FMRead, FMWrite, FMSeqRead, FMSeqWrite
//   2. FMSeek, FMTell
//   3. FMGetEOF, FMSetEOF, FMFlush
#include "fm/transfer_core.h"

using namespace qelvm::fm;

// ---- 1. FMRead, FMWrite, FMSeqRead, FMSeqWrite ------------------------------

/* ===== FMRead (QELVM32.@14) ===== */
// VME_OK; VME_TRANSFER for a short or empty read (curPos then past what
// was delivered) or a misplaced pointer; the mapped error, VME_CHANGED or
// the file system's status; VME_NOSPEC for a null FileSpec.
extern "C" VMError QELVMAPI FMRead(FileSpec *spec, VMDWord pos, VMWord count, void *dst) {
  if (!spec) return VME_NOSPEC;
  return readCore(spec, pos, count, dst, true);
}

/* ===== FMWrite (QELVM32.@19) ===== */
// As FMRead; a full disk gives 99, and a write past the end extends the
// file.
extern "C" VMError QELVMAPI FMWrite(FileSpec *spec, VMDWord pos, VMWord count, const void *src) {
  if (!spec) return VME_NOSPEC;
  return writeCore(spec, pos, count, src, true);
}

/* ===== FMSeqRead (QELVM32.@17) ===== */
// Reads at curPos, cut to what is left: only a read starting exactly at
// the end gives 98 (then *done is not written).  *done (if given) is the
// count read, 0 on failure.
extern "C" VMError QELVMAPI FMSeqRead(FileSpec *spec, VMWord count, void *dst, VMWord *done) {
  if (!spec) return VME_NOSPEC;
  return fmSeqRead(spec, count, dst, done);
}

/* ===== FMSeqWrite (QELVM32.@18) ===== */
extern "C" VMError QELVMAPI FMSeqWrite(FileSpec *spec, VMWord count, const void *src,
                                       VMWord *done) {
  if (!spec) return VME_NOSPEC;
  return fmSeqWrite(spec, count, src, done);
}

// ---- 2. FMSeek, FMTell -------------------------------------------------------

/* ===== FMSeek (QELVM32.@21) ===== */
// VME_OK, or VME_TRANSFER past the end (curPos then at the end); the
// status of a length that cannot be had.
extern "C" VMError QELVMAPI FMSeek(FileSpec *spec, VMDWord pos) {
  if (!spec) return VME_NOSPEC;
  return fmSeek(spec, pos);
}

/* ===== FMTell (QELVM32.@22) ===== */
extern "C" VMDWord QELVMAPI FMTell(FileSpec *spec) { return spec ? spec->curPos : 0; }

// ---- 3. FMGetEOF, FMSetEOF, FMFlush -----------------------------------------

/* ===== FMGetEOF (QELVM32.@11) ===== */
// The length in bytes, also left in curPos; 0 when it cannot be had (then
// curPos is untouched if a native handle could not be taken back).
extern "C" VMDWord QELVMAPI FMGetEOF(FileSpec *spec) { return spec ? fmGetEOF(spec) : 0; }

/* ===== FMSetEOF (QELVM32.@20) ===== */
// Cuts or extends the file to newLength bytes (an extension ends in a
// space, 0x20).  VME_OK (curPos then newLength), the mapped error,
// VME_CHANGED or the file system's status.
extern "C" VMError QELVMAPI FMSetEOF(FileSpec *spec, VMDWord newLength) {
  if (!spec) return VME_NOSPEC;
  return fmSetEOF(spec, newLength);
}

/* ===== FMFlush (QELVM32.@9) ===== */
// Commits what the platform holds by closing the handle; an attached file
// then takes it back at curPos (its status is the result), a detached one
// stays without.  Installed file systems: their flush.
extern "C" VMError QELVMAPI FMFlush(FileSpec *spec) {
  if (!spec) return VME_NOSPEC;
  return fmFlush(spec);
}
