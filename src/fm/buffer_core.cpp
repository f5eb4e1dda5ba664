// The buffering layer in the file manager: binds the layer's blocks
// (bufblock_core.cpp) to the read and write cores, the file's end, the
// registry's buffering records and the room's memory, and gives the file
// manager's operations the steps of buffer_core.h.  The four buffering
// exports are buffer.cpp.
//
// Divisions: the host binding; the steps of buffer_core.h; the settings
// behind the exports.
//
// Layer memory is the room's locked memory (os::allocLocked): movable
// shared global memory (the table and the blocks also zeroed), locked once
// right after allocation and kept locked until it is freed.
#include "fm/buffer_core.h"

#include "fm/bufblock_core.h"
#include "fm/kind_core.h"
#include "fm/registry_core.h"
#include "os/memory.h"

namespace qelvm::fm {
namespace {

// ---- The host binding --------------------------------------------------

// The layer reaches the file's kind directly: its fill, its write, its
// length (the pending run is the layer's own business).
VMError fill(FileSpec *spec, VMDWord pos, VMDWord count, void *dst, VMDWord *got) {
  return kindOf(spec).readUpTo(spec, pos, count, dst, got);
}

VMError writeOut(FileSpec *spec, VMDWord pos, VMWord count, const void *src) {
  return kindOf(spec).write(spec, pos, count, src);
}

// The file's end as the kind gives it.  A file that cannot be taken back
// (a detached native file changed meanwhile) reports why; a length that
// cannot be had reads as 0, as FMGetEOF gives it.
VMDWord fileEnd(FileSpec *spec, VMError *lost) {
  const FileKind &kind = kindOf(spec);
  if (VMError status = kind.hold(spec)) {
    *lost = status;
    return 0;
  }
  VMDWord length = 0;
  kind.length(spec, length);
  return length;
}

bool othersMayWrite(const FileSpec *spec) { return kindOf(spec).othersMayWrite(spec); }

// A kind whose transfers no host sees (a native file that is not
// detached) and that nobody else may write: its fills may read ahead.
bool readsAhead(const FileSpec *spec) {
  const FileKind &kind = kindOf(spec);
  return kind.spans(spec) && !kind.othersMayWrite(spec);
}

bool fsRecord(VMShort fsId, FMBufFSParms *out) {
  const FMBufFSParms *record = borrowBufRecord(fsId);
  if (!record) return false;
  *out = *record;
  returnBufRecord(fsId);
  return true;
}

constexpr BufHost kHost = {fill,       writeOut, fileEnd,         othersMayWrite,
                           readsAhead, fsRecord, os::allocLocked, os::freeLocked};

}  // namespace

// ---- The steps of buffer_core.h -------------------------------------------

bool bufOnOpen(FileSpec *spec) { return bufOnOpen(kHost, spec); }
void bufOnClose(FileSpec *spec) { bufOnClose(kHost, spec); }
VMError bufSync(FileSpec *spec, unsigned how) { return bufSync(kHost, spec, how); }
VMError bufOnSetEOF(FileSpec *spec, VMDWord newEOF) { return bufOnSetEOF(kHost, spec, newEOF); }
bool bufWriteCheck(FileSpec *spec, VMWord count, VMError *status) {
  return bufWriteCheck(kHost, spec, count, status);
}
VMError bufWrite(FileSpec *spec, VMDWord pos, VMWord count, const void *src) {
  return bufWrite(kHost, spec, pos, count, src);
}
bool bufServeRead(FileSpec *spec, VMDWord pos, VMWord count, void *dst, VMError *status) {
  return bufServeRead(kHost, spec, pos, count, dst, status);
}

// ---- The settings behind the exports ----------------------------------------

void fmBufSetDfltBuffering(VMShort fsId, const FMBufReqParms &dflt) {
  FMBufFSParms *record = borrowBufRecord(fsId);
  if (!record) return;
  record->dflt = dflt;
  if (!record->allowWrite && dflt.writeSize) record->allowWrite = 1;
  if (!record->allowRead && dflt.readSize) record->allowRead = 1;
  returnBufRecord(fsId);
}

void fmBufAllowBuffering(VMShort fsId, VMDWord allowWrite, VMDWord allowRead) {
  FMBufFSParms *record = borrowBufRecord(fsId);
  if (!record) return;
  record->allowWrite = allowWrite;
  record->allowRead = allowRead;
  returnBufRecord(fsId);
}

VMError fmBufRequestBuffering(FileSpec *spec, const FMBufReqParms *req) {
  return bufRequestBuffering(kHost, spec, req);
}

}  // namespace qelvm::fm
