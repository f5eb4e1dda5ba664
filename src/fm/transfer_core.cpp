// The read and write cores, and the cores of the exported reads, writes,
// seeks, lengths and flush: the same for every kind of file, which does
// its own part (kind_core.h).
//
//   1. The read and write cores
//   2. Lengths
//   3. Sequential transfers, seeks, flush
#include "fm/transfer_core.h"

#include "fm/buffer_core.h"

namespace qelvm::fm {

// ---- 1. The read and write cores -------------------------------------------

VMError readServed(FileSpec *spec, VMDWord pos, VMWord count, void *buffer) {
  VMError status;
  if (bufServeRead(spec, pos, count, buffer, &status)) return status;
  return kindOf(spec).read(spec, pos, count, buffer);
}

VMError writeCore(FileSpec *spec, VMDWord pos, VMWord count, const void *buffer, bool viaBuffer) {
  // The buffering layer first: a write for the write buffer ends there.
  if (viaBuffer && spec->bufSlot) {
    VMError status = VME_OK;
    if (bufWriteCheck(spec, count, &status)) return bufWrite(spec, pos, count, buffer);
    if (status) return status;  // writing out pending data failed
  }
  return kindOf(spec).write(spec, pos, count, buffer);
}

// ---- 2. Lengths ------------------------------------------------------------------

VMError fileLength(FileSpec *spec, VMDWord &length) {
  length = 0;
  // A run pending past the file system's end makes the file's end.
  if (spec->bufSlot) {
    if (VMDWord pending = bufPendingEOF(spec)) {
      spec->curPos = length = pending;
      return VME_OK;
    }
  }
  return kindOf(spec).length(spec, length);
}

VMDWord fmGetEOF(FileSpec *spec) {
  VMDWord length = 0;
  fileLength(spec, length);
  return length;
}

VMError setLength(FileSpec *spec, VMDWord newLength, Growth growth) {
  // Pending data reaching past the new end go out first; their failed
  // write-out ends the call.
  VMError status = spec->bufSlot ? bufOnSetEOF(spec, newLength) : VME_OK;
  if (status) return status;
  status = kindOf(spec).setLength(spec, newLength, growth);
  if (status == VME_OK) spec->curPos = newLength;
  return status;
}

VMError fmSetEOF(FileSpec *spec, VMDWord newLength) {
  return setLength(spec, newLength, Growth::kLastByte);
}

// ---- 3. Sequential transfers, seeks, flush ------------------------------------------

VMError seqReadMeasured(FileSpec *spec, VMWord count, void *dst, VMWord *done) {
  VMDWord start = spec->curPos;
  // A length that cannot be had is a failure, not an end of file.
  VMDWord length;
  if (VMError status = fileLength(spec, length)) {
    if (done) *done = 0;
    return status;
  }
  if (spec->bufSlot && kindOf(spec).lengthKnown(spec)) bufLengthKnown(spec);
  VMDWord avail = length - start;
  if (avail == 0) return VME_EOF;
  VMWord n = avail < count ? static_cast<VMWord>(avail) : count;
  VMError status = readCore(spec, start, n, dst, true);
  if (done) *done = status == VME_OK ? n : 0;
  return status;
}

VMError fmSeqWrite(FileSpec *spec, VMWord count, const void *src, VMWord *done) {
  VMError status = writeCore(spec, spec->curPos, count, src, true);
  if (done) *done = status == VME_OK ? count : 0;
  return status;
}

VMError fmSeek(FileSpec *spec, VMDWord pos) {
  VMDWord length;
  if (VMError status = fileLength(spec, length)) return status;
  if (length < pos) return VME_TRANSFER;
  spec->curPos = pos;
  return VME_OK;
}

VMError fmFlush(FileSpec *spec) {
  // Pending data go out first; their failed write-out is the result,
  // although the rest still runs.
  const VMError synced = spec->bufSlot ? bufSync(spec, kBufSyncWrite) : VME_OK;
  const VMError status = kindOf(spec).flush(spec);
  return synced ? synced : status;
}

}  // namespace qelvm::fm
