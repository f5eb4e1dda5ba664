// The read and write cores through which every byte of every file passes,
// and the cores of the exported reads, writes, seeks, lengths and flush
// (transfer.cpp).  Each takes the buffering layer's step and leaves the
// rest to the file's kind (kind_core.h).
#pragma once

#include "fm/buffer_core.h"
#include "fm/kind_core.h"
#include "qelvm32.h"

namespace qelvm::fm {

// viaBuffer true lets the buffering layer serve the request first; false
// sends it straight to the file's kind (the buffering layer's own fills
// and write-outs, FMSetEOF's own write, the copy).  On success curPos is
// pos + count.
VMError readCore(FileSpec *spec, VMDWord pos, VMWord count, void *buffer, bool viaBuffer);
VMError writeCore(FileSpec *spec, VMDWord pos, VMWord count, const void *buffer, bool viaBuffer);

// The read core's work after a miss of the buffers' hit: the buffering
// layer's step (a write-out first, a fill), else the kind's read.
VMError readServed(FileSpec *spec, VMDWord pos, VMWord count, void *buffer);

// Written here so that a read that one buffer holds costs its caller one
// call (FMRead's is the most common of all): the buffering layer's VME_OK
// or VME_EOF is the result, any other status of its read is dropped and
// the read goes on directly below.
inline VMError readCore(FileSpec *spec, VMDWord pos, VMWord count, void *buffer, bool viaBuffer) {
  if (viaBuffer && spec->bufSlot) {
    if (bufHit(spec, pos, count, buffer)) return VME_OK;
    return readServed(spec, pos, count, buffer);
  }
  return kindOf(spec).read(spec, pos, count, buffer);
}

// The length of a file as FMGetEOF finds it (pending buffered bytes past
// the file system's end included), with the status of the query, since
// FMGetEOF's 0 cannot tell an empty file from a query that failed: callers
// that act on the length must not take one for the other.  On VME_OK
// curPos is the length.  A native file whose handle cannot be taken back
// gives acquireHandle's status (curPos untouched); a failed end query the
// mapped error, a file of 2^31 bytes or more the status of a position the
// platform cannot reach (curPos 0 for both); a file system no longer
// installed VME_BADFS or VME_NOPROC, as its reads get (curPos untouched).
// length is 0 on failure.
VMError fileLength(FileSpec *spec, VMDWord &length);

// FMSetEOF's work (the buffering step first, then the kind's), with the
// growth chosen.  VME_OK with curPos at newLength, or the status of the
// step that failed.
VMError setLength(FileSpec *spec, VMDWord newLength, Growth growth);

// The cores of FMGetEOF, FMSetEOF, FMSeek, FMSeqRead, FMSeqWrite and
// FMFlush, spec not null (done may be null).
VMDWord fmGetEOF(FileSpec *spec);
VMError fmSetEOF(FileSpec *spec, VMDWord newLength);
VMError fmSeek(FileSpec *spec, VMDWord pos);

// FMSeqRead's work with the file's length asked first.
VMError seqReadMeasured(FileSpec *spec, VMWord count, void *dst, VMWord *done);

// Bytes a read buffer holds lie within the file where its length is known
// and nobody else may change it: such a read needs no length (written here
// for the same reason as readCore).
inline VMError fmSeqRead(FileSpec *spec, VMWord count, void *dst, VMWord *done) {
  if (spec->bufSlot && bufSeqHit(spec, count, dst)) {
    if (done) *done = count;
    return VME_OK;
  }
  return seqReadMeasured(spec, count, dst, done);
}

VMError fmSeqWrite(FileSpec *spec, VMWord count, const void *src, VMWord *done);
VMError fmFlush(FileSpec *spec);

}  // namespace qelvm::fm
