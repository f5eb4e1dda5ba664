// The read and write cores through which every byte of every file passes.
#pragma once

#include "qelvm32.h"

namespace qelvm::fm {

// viaBuffer true lets the buffering layer serve the request first; false
// sends it straight to the file system (the buffering layer's own fills and
// write-outs, FMSetEOF's own write, the copy).  On success curPos is
// pos + count.
VMError readCore(FileSpec *spec, VMDWord pos, VMWord count, void *buffer, bool viaBuffer);
VMError writeCore(FileSpec *spec, VMDWord pos, VMWord count, const void *buffer, bool viaBuffer);

// The cores' native halves (a native FileSpec, beneath the buffering
// layer), for counts beyond 16 bits: the copy between two native files
// moves larger spans than a host's transfer can.  Results and positions
// as the cores give them: 0 when all count bytes moved (curPos then
// pos + count), else the status.
VMError readNative(FileSpec *spec, VMDWord pos, VMDWord count, void *buffer);
VMError writeNative(FileSpec *spec, VMDWord pos, VMDWord count, const void *buffer);

// The length of a file as FMGetEOF finds it (pending buffered bytes past
// the file system's end included), with the status of the query, since
// FMGetEOF's 0 cannot tell an empty file from a query that failed: callers
// that act on the length must not take one for the other.  On 0 curPos is
// the length.  A native file whose handle cannot be taken back gives
// acquireHandle's status (curPos untouched); a failed end query the mapped
// error, a file of 2^31 bytes or more tooLongStatus() (curPos 0 for both);
// a file system no longer installed VME_BADFS or VME_NOPROC, as its reads
// get (curPos untouched).  length is 0 on failure.
VMError fileLength(FileSpec *spec, VMDWord &length);

// How a native file grows in setLength: by a space written at its new last
// byte (FMSetEOF, as hosts see it), or by reserving the space with
// SetEndOfFile, which writes nothing (a full disk still shows at once).  A
// write beyond what was written makes NTFS write zeros over the gap first,
// so a caller that writes every byte of the new length anyway (the copy)
// reserves, or its file would be written twice.
enum class NativeGrowth { kLastByte, kReserve };

// FMSetEOF's work (the buffering step first; installed file systems
// through their setEOF), with the native growth chosen.  0 with curPos at
// newLength, or the status of the step that failed.
VMError setLength(FileSpec *spec, VMDWord newLength, NativeGrowth growth);

}  // namespace qelvm::fm
