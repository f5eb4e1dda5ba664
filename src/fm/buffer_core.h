// The buffering layer's steps in the file manager's operations.  Each runs
// at the point named; the steps with a FileSpec of no block (bufSlot 0)
// do nothing, and the operations skip most of them then:
//
//   FMOpen, FMOpenCreate  bufOnOpen, after curPos = 0 and FSF_OPEN is
//                         cleared, before the file system opens the file;
//                         bufOnClose when that open fails (the block is
//                         released then, so nothing is left attached)
//   FMClose               bufOnClose whenever the FileSpec has a block, also
//                         one that already counts as closed (its pending
//                         data are not written then: there is no open
//                         file), before the file system closes the file
//   FMFlush               bufSync(kBufSyncWrite) first: a nonzero status
//                         is FMFlush's result, the rest still runs
//   FMCheckAccess         bufSync(kBufSyncWrite | kBufSyncDropReads) after
//                         the null check; a nonzero status is its result,
//                         the rest still runs
//   FMGetEOF              bufPendingEOF first: nonzero is the length
//                         (curPos set to it), 0 = ask the file system
//   FMSetEOF              bufOnSetEOF first: nonzero ends FMSetEOF
//   FMGetPhysSize         bufSync(kBufSyncWrite) first: nonzero gives 0
//   FMCopy, FMCopyEx      bufSync(kBufSyncWrite) of an open source first:
//                         nonzero is the copy's result, nothing copied;
//                         then bufSync(kBufSyncWrite | kBufSyncDropReads)
//                         of an open destination, whose status is not
//                         used (the copy replaces its bytes)
//   FMRename              bufSync(kBufSyncWrite | kBufSyncDropReads) of
//                         each of the two FileSpecs that is open, first:
//                         nonzero is the rename's result, nothing moved;
//                         a kind that renames closed files (FS_STORAGE)
//                         then closes them and reopens the source (the
//                         steps of FMClose and FMOpen)
//   writeCore (viaBuffer) bufWriteCheck first: true = the result is
//                         bufWrite's; false with a status = that status
//                         is the write's result; else write directly
//   readCore (viaBuffer)  bufHit first (a read one buffer holds); else
//                         bufServeRead: true = its status is the result (a
//                         failed write-out, or VME_OK or VME_EOF from the
//                         buffers); false = read directly
//   FMSeqRead             bufSeqHit first (then no length is asked);
//                         bufLengthKnown after a length query where the
//                         kind knows the length and nobody else may
//                         change it
//   an installed file     bufHasReadBuffers when a write grows the file:
//   system's write        the end is asked once more (a length change's
//                         step), as FMSetEOF asks it
//
// A failed write-out of pending data on the way to another operation (a
// read, a direct write, a length change) is that operation's result, so
// bytes acknowledged to the host are never lost without a call saying so.
// Only FMClose cannot report; a host that must know calls FMFlush first.
//
// Also here: the settings behind the buffering exports (buffer.cpp).
#pragma once

#include "qelvm32.h"

namespace qelvm::fm {

// bits of bufSync's how
constexpr unsigned kBufSyncWrite = 1;      // write out pending data
constexpr unsigned kBufSyncDropReads = 2;  // mark the read buffers invalid

// Makes the file's block from its file system's defaults if it has none,
// and allocates its buffers.  True when the block has any buffer.  Never
// makes the open fail.
bool bufOnOpen(FileSpec *spec);

// Writes pending data out (its status is lost), frees the buffers and
// releases the block; bufSlot becomes 0.
void bufOnClose(FileSpec *spec);

// how: kBufSync* bits.  The status of the write-out, or VME_OK.
VMError bufSync(FileSpec *spec, unsigned how);

// writeEnd while the pending run reaches past the file system's end
// (that is then the file's end), else 0.
VMDWord bufPendingEOF(const FileSpec *spec);

// Before the length becomes newEOF: a pending run reaching past it is
// written out (its status returned: nonzero ends FMSetEOF); read buffers
// are dropped when the file shrinks.
VMError bufOnSetEOF(FileSpec *spec, VMDWord newEOF);

// True when a write of count bytes goes to bufWrite (0 < count <
// writeSize).  Otherwise the pending run is written out first and a failed
// write-out is stored through status (left alone on success).  Every call
// drops the read buffers.
bool bufWriteCheck(FileSpec *spec, VMWord count, VMError *status);

// Adds the bytes to the pending run (writing the run out first when it
// does not continue it, or when the buffer fills); sets curPos to
// pos + count.  The status of a write-out it made, or VME_OK.
VMError bufWrite(FileSpec *spec, VMDWord pos, VMWord count, const void *src);

// The read core's step: writes pending data out first (every read sees
// what was written; a failed write-out is the read's result), then serves
// a read of 0 < count < readSize from the read buffers, refilling the
// least recently used one from pos on a miss.  True when the read's result
// is decided here (*status: the write-out's failure; VME_OK; VME_EOF when
// the file ends first, the bytes up to the end delivered and curPos at the
// end); false when the read core reads directly (a read not for the
// buffers, or a fill that failed).
bool bufServeRead(FileSpec *spec, VMDWord pos, VMWord count, void *dst, VMError *status);

// A read of count bytes at pos that one read buffer holds whole, with no
// run pending: copied from it (the buffer stamped, curPos at pos + count)
// and true; else false and nothing done.
bool bufHit(FileSpec *spec, VMDWord pos, VMWord count, void *dst);

// FMSeqRead's step after it had the file's length where the kind knows it
// without asking and nobody else may change it: until the read buffers
// are dropped (every write, a shorter length) or the FileSpec's flags
// change, bytes the read buffers hold lie within the file, and bufSeqHit
// serves them at curPos as bufHit does.  False and nothing done otherwise.
void bufLengthKnown(FileSpec *spec);
bool bufSeqHit(FileSpec *spec, VMWord count, void *dst);

// Whether the file's block holds read buffers (a length change asks for
// the file's end to drop them when the file shrinks).
bool bufHasReadBuffers(const FileSpec *spec);

// What the exports FMBufSetDfltBuffering (sets the sizes of blocks made
// at open; turns a permission on when the defaults ask for its buffers,
// never off), FMBufAllowBuffering and FMBufRequestBuffering do, their
// pointers checked as the exports check them; the memory files' defaults
// are set through them too.
void fmBufSetDfltBuffering(VMShort fsId, const FMBufReqParms &dflt);
void fmBufAllowBuffering(VMShort fsId, VMDWord allowWrite, VMDWord allowRead);
VMError fmBufRequestBuffering(FileSpec *spec, const FMBufReqParms *req);

}  // namespace qelvm::fm
