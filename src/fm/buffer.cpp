// The buffering layer's Windows edge: binds the core (bufcore.cpp) to the
// read and write cores, FMGetEOF, the registry's buffering records and
// global memory, and exports the four buffering calls.
//
// Divisions: the host binding; the steps of buffer.h; the exports.
//
// Layer memory is the room's locked memory (os::allocLocked): movable
// shared global memory (the table and the blocks also zeroed), locked once
// right after allocation and kept locked until it is freed.
#include "fm/buffer.h"

#include "fm/bufcore.h"
#include "fm/native.h"
#include "fm/os.h"
#include "fm/registry.h"
#include "fm/transfer.h"

namespace qelvm::fm {
namespace {

// ---- The host binding --------------------------------------------------

VMError readDirect(FileSpec *spec, VMDWord pos, VMWord count, void *dst) {
  return readCore(spec, pos, count, dst, false);
}

VMError writeDirect(FileSpec *spec, VMDWord pos, VMWord count, const void *src) {
  return writeCore(spec, pos, count, src, false);
}

// FMGetEOF takes a native file's handle back itself but reports a failure
// only as length 0; taking it back here first keeps the reason.
VMDWord fileEnd(FileSpec *spec, VMError *lost) {
  if (spec->fsId == FS_NATIVE && !spec->osHandle) {
    if (VMError status = acquireHandle(spec)) {
      *lost = status;
      return 0;
    }
  }
  return ::FMGetEOF(spec);
}

bool fsRecord(VMShort fsId, FMBufFSParms *out) {
  const FMBufFSParms *record = borrowBufRecord(fsId);
  if (!record) return false;
  *out = *record;
  returnBufRecord(fsId);
  return true;
}

constexpr BufHost kHost = {readDirect, writeDirect, fileEnd, fsRecord, os::allocLocked, os::freeLocked};

}  // namespace

// ---- The steps of buffer.h ----------------------------------------------

bool FMBufOnOpen(FileSpec *spec) { return FMBufOnOpen(kHost, spec); }
void FMBufOnClose(FileSpec *spec) { FMBufOnClose(kHost, spec); }
VMError FMBufSync(FileSpec *spec, unsigned how) { return FMBufSync(kHost, spec, how); }
VMError FMBufOnSetEOF(FileSpec *spec, VMDWord newEOF) {
  return FMBufOnSetEOF(kHost, spec, newEOF);
}
bool FMBufWriteCheck(FileSpec *spec, VMWord count, VMError *status) {
  return FMBufWriteCheck(kHost, spec, count, status);
}
VMError FMBufWrite(FileSpec *spec, VMDWord pos, VMWord count, const void *src) {
  return FMBufWrite(kHost, spec, pos, count, src);
}
bool FMBufReadCheck(FileSpec *spec, VMWord count, VMError *status) {
  return FMBufReadCheck(kHost, spec, count, status);
}
VMError FMBufRead(FileSpec *spec, VMDWord pos, VMWord count, void *dst) {
  return FMBufRead(kHost, spec, pos, count, dst);
}

}  // namespace qelvm::fm

// ---- The exports ------------------------------------------------------------

/* ===== FMBufInitReqParms (QELVM32.@96) ===== */
extern "C" void QELVMAPI FMBufInitReqParms(FileSpec *spec, FMBufReqParms *req) {
  if (req) *req = FMBufReqParms{};
}

/* ===== FMBufSetDfltBuffering (QELVM32.@97) ===== */
// Sets the sizes of blocks made at open; turns a permission on when the
// defaults ask for its buffers, never off.
extern "C" void QELVMAPI FMBufSetDfltBuffering(VMShort fsId, const FMBufReqParms *dflt) {
  if (!dflt) return;
  qelvm::fm::FMBufFSParms *record = qelvm::fm::borrowBufRecord(fsId);
  if (!record) return;
  record->dflt = *dflt;
  if (!record->allowWrite && dflt->writeSize) record->allowWrite = 1;
  if (!record->allowRead && dflt->readSize) record->allowRead = 1;
  qelvm::fm::returnBufRecord(fsId);
}

/* ===== FMBufAllowBuffering (QELVM32.@98) ===== */
extern "C" void QELVMAPI FMBufAllowBuffering(VMShort fsId, VMDWord allowWrite, VMDWord allowRead) {
  qelvm::fm::FMBufFSParms *record = qelvm::fm::borrowBufRecord(fsId);
  if (!record) return;
  record->allowWrite = allowWrite;
  record->allowRead = allowRead;
  qelvm::fm::returnBufRecord(fsId);
}

/* ===== FMBufRequestBuffering (QELVM32.@99) ===== */
// 0; the status of writing out pending data; VME_NOLOCK when the file
// system's record cannot be had; VME_NOMEM when no block could be made;
// VME_NOSPEC for a null FileSpec.
extern "C" VMError QELVMAPI FMBufRequestBuffering(FileSpec *spec, const FMBufReqParms *req) {
  return qelvm::fm::FMBufRequestBuffering(qelvm::fm::kHost, spec, req);
}
