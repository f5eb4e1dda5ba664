// The exported reads, writes, seeks, lengths and flush: thin edges over
// transfer_core.cpp (each export's contract is in qelvm32.h).
//
//   1. FMRead, FMWrite, FMSeqRead, FMSeqWrite
//   2. FMSeek, FMTell
//   3. FMGetEOF, FMSetEOF, FMFlush
#include "fm/transfer_core.h"

using namespace qelvm::fm;

// ---- 1. FMRead, FMWrite, FMSeqRead, FMSeqWrite ------------------------------

/* ===== FMRead (QELVM32.@14) ===== */
extern "C" VMError QELVMAPI FMRead(FileSpec *spec, VMDWord pos, VMWord count, void *dst) {
  if (!spec) return VME_NOSPEC;
  return readCore(spec, pos, count, dst, true);
}

/* ===== FMWrite (QELVM32.@19) ===== */
extern "C" VMError QELVMAPI FMWrite(FileSpec *spec, VMDWord pos, VMWord count, const void *src) {
  if (!spec) return VME_NOSPEC;
  return writeCore(spec, pos, count, src, true);
}

/* ===== FMSeqRead (QELVM32.@17) ===== */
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
extern "C" VMError QELVMAPI FMSeek(FileSpec *spec, VMDWord pos) {
  if (!spec) return VME_NOSPEC;
  return fmSeek(spec, pos);
}

/* ===== FMTell (QELVM32.@22) ===== */
extern "C" VMDWord QELVMAPI FMTell(FileSpec *spec) { return spec ? spec->curPos : 0; }

// ---- 3. FMGetEOF, FMSetEOF, FMFlush -----------------------------------------

/* ===== FMGetEOF (QELVM32.@11) ===== */
extern "C" VMDWord QELVMAPI FMGetEOF(FileSpec *spec) { return spec ? fmGetEOF(spec) : 0; }

/* ===== FMSetEOF (QELVM32.@20) ===== */
extern "C" VMError QELVMAPI FMSetEOF(FileSpec *spec, VMDWord newLength) {
  if (!spec) return VME_NOSPEC;
  return fmSetEOF(spec, newLength);
}

/* ===== FMFlush (QELVM32.@9) ===== */
extern "C" VMError QELVMAPI FMFlush(FileSpec *spec) {
  if (!spec) return VME_NOSPEC;
  return fmFlush(spec);
}
