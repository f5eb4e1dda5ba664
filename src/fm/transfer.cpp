// Transfers and positioning for every file system: the read and write
// cores through which every byte passes, and the exported reads, writes,
// seeks, lengths and flush built on them.  Installed file systems are
// reached through the dispatcher; native files through their handle,
// taken back by name when the FileSpec holds none.
//
//   1. The read and write cores
//   2. FMRead, FMWrite, FMSeqRead, FMSeqWrite
//   3. FMSeek, FMTell
//   4. FMGetEOF, FMSetEOF, FMFlush
#include "fm/transfer.h"

#include "fm/buffer.h"
#include "fm/native.h"
#include "fm/registry.h"
#include "frame/oserror.h"

namespace qelvm::fm {

// ---- 1. The read and write cores -------------------------------------------

namespace {

// Positions are 32-bit: a transfer of an installed file system may not end
// beyond 4 GiB, where curPos would wrap.  (Native files stop at 2^31, where
// the platform refuses the seek.)
bool endFits(VMDWord pos, VMWord count) { return pos <= 0xFFFFFFFFu - count; }

// The native handle for one operation: taken back by name when none is
// held.  0 or acquireHandle's status.
VMError holdNative(FileSpec *spec) { return spec->osHandle ? 0 : acquireHandle(spec); }

// A detached file gives its handle up at the end of every operation.
void endNative(FileSpec *spec) {
  if (spec->flags & FSF_DETACHED) releaseHandle(spec);
}

}  // namespace

VMError readNative(FileSpec *spec, VMDWord pos, VMDWord count, void *buffer) {
  VMError status = holdNative(spec);
  if (status) return status;
  status = seekTo(handleOf(spec), pos);
  if (status == 0) {
    DWORD got = 0;
    if (!ReadFile(handleOf(spec), buffer, count, &got, nullptr)) {
      status = mapOsError();
    } else if (got == 0) {
      status = VME_TRANSFER;
    } else {
      // Short reads keep what they delivered and report it.
      status = got == count ? 0 : VME_TRANSFER;
      spec->curPos = pos + got;
    }
  }
  endNative(spec);
  return status;
}

VMError writeNative(FileSpec *spec, VMDWord pos, VMDWord count, const void *buffer) {
  VMError status = holdNative(spec);
  if (status) return status;
  status = seekTo(handleOf(spec), pos);
  if (status == 0) {
    // A write that the platform reports done but short (some pass a short
    // write of the file system underneath through, e.g. as a disk fills)
    // is continued: only a failure or a write of nothing ends it, so a full
    // disk reports 99 instead of a short transfer.  Each round moves at
    // least one byte.
    const char *bytes = static_cast<const char *>(buffer);
    DWORD total = 0;
    bool failed = false;
    while (total < count) {
      DWORD put = 0;
      if (!WriteFile(handleOf(spec), bytes + total, count - total, &put, nullptr)) {
        status = mapOsError();  // a full disk gives 99
        failed = true;
        break;
      }
      if (put == 0) break;
      total += put;
    }
    if (!failed) {
      status = total == count ? 0 : VME_TRANSFER;
      spec->curPos = pos + total;
    }
  }
  endNative(spec);
  return status;
}

VMError readCore(FileSpec *spec, VMDWord pos, VMWord count, void *buffer, bool viaBuffer) {
  // The buffering layer first: its 0 or 98 is the result, any other status
  // of FMBufRead is dropped and the read goes on directly below.
  if (viaBuffer && spec->bufSlot) {
    VMError status = 0;
    if (FMBufReadCheck(spec, count, &status)) {
      status = FMBufRead(spec, pos, count, buffer);
      if (status == 0 || status == VME_EOF) return status;
    } else if (status) {
      return status;  // writing out pending data failed
    }
  }
  if (spec->fsId != FS_NATIVE) {
    if (!endFits(pos, count)) return VME_TRANSFER;
    VMError status = dispatch(kOpRead, spec, pos, count, buffer);
    if (status == 0) spec->curPos = pos + count;
    return status;
  }
  return readNative(spec, pos, count, buffer);
}

VMError writeCore(FileSpec *spec, VMDWord pos, VMWord count, const void *buffer, bool viaBuffer) {
  // The buffering layer first: a write for the write buffer ends there.
  if (viaBuffer && spec->bufSlot) {
    VMError status = 0;
    if (FMBufWriteCheck(spec, count, &status)) return FMBufWrite(spec, pos, count, buffer);
    if (status) return status;  // writing out pending data failed
  }
  if (spec->fsId != FS_NATIVE) {
    if (!endFits(pos, count)) return VME_TRANSFER;
    // The file system's write never grows the file itself.
    VMDWord end = pos + count;
    if (FMGetEOF(spec) < end) {
      VMError status = FMSetEOF(spec, end);
      if (status) return status;
    }
    VMError status = dispatch(kOpWrite, spec, pos, count, const_cast<void *>(buffer));
    if (status == 0) spec->curPos = end;
    return status;
  }
  return writeNative(spec, pos, count, buffer);
}

VMError fileLength(FileSpec *spec, VMDWord &length) {
  length = 0;
  // A run pending past the file system's end makes the file's end.
  if (spec->bufSlot) {
    if (VMDWord pending = FMBufPendingEOF(spec)) {
      spec->curPos = length = pending;
      return 0;
    }
  }
  VMError status = 0;
  if (spec->fsId != FS_NATIVE) {
    // A file system that is no longer installed has no length to give: the
    // dispatcher's answer for the record (as FMRead gets), not 0.  One
    // that is installed but has no getEOF has length 0.
    void *proc;
    if (VMError missing = findProc(spec->fsId, kSlotGetEOF, &proc)) return missing;
    if (proc) length = reinterpret_cast<decltype(SFMProcs::getEOF)>(proc)(spec);
  } else {
    // A closed or detached file holds the handle only for the query.
    if (!spec->osHandle) {
      if (VMError taken = acquireHandle(spec)) return taken;
    }
    // With the high word: without it Windows refuses an end beyond 4 GiB
    // and Wine gives its low 32 bits, a length that is not the file's.  A
    // file beyond the native limit has no length here (its status).
    LONG high = 0;
    SetLastError(NO_ERROR);
    DWORD end = SetFilePointer(handleOf(spec), 0, &high, FILE_END);
    if (end == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
      status = mapOsError();
    } else if (high != 0 || end >= kNativeLimit) {
      status = tooLongStatus();
    } else {
      length = end;
    }
    if (!(spec->flags & FSF_OPEN) || (spec->flags & FSF_DETACHED)) releaseHandle(spec);
  }
  spec->curPos = length;
  return status;
}

}  // namespace qelvm::fm

using namespace qelvm;
using namespace qelvm::fm;

// ---- 2. FMRead, FMWrite, FMSeqRead, FMSeqWrite ------------------------------

/* ===== FMRead (QELVM32.@14) ===== */
// 0; VME_TRANSFER for a short or empty read (curPos then past what was
// delivered) or a misplaced pointer; the mapped error, VME_CHANGED or the
// file system's status; VME_NOSPEC for a null FileSpec.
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
  VMDWord start = spec->curPos;
  // A length that cannot be had is a failure, not an end of file.
  VMDWord length;
  if (VMError status = fileLength(spec, length)) {
    if (done) *done = 0;
    return status;
  }
  VMDWord avail = length - start;
  if (avail == 0) return VME_EOF;
  VMWord n = avail < count ? static_cast<VMWord>(avail) : count;
  VMError status = FMRead(spec, start, n, dst);
  if (done) *done = status == 0 ? n : 0;
  return status;
}

/* ===== FMSeqWrite (QELVM32.@18) ===== */
extern "C" VMError QELVMAPI FMSeqWrite(FileSpec *spec, VMWord count, const void *src, VMWord *done) {
  if (!spec) return VME_NOSPEC;
  VMError status = FMWrite(spec, spec->curPos, count, src);
  if (done) *done = status == 0 ? count : 0;
  return status;
}

// ---- 3. FMSeek, FMTell -------------------------------------------------------

/* ===== FMSeek (QELVM32.@21) ===== */
// 0, or VME_TRANSFER past the end (curPos then at the end); the status of
// a length that cannot be had.
extern "C" VMError QELVMAPI FMSeek(FileSpec *spec, VMDWord pos) {
  if (!spec) return VME_NOSPEC;
  VMDWord length;
  if (VMError status = fileLength(spec, length)) return status;
  if (length < pos) return VME_TRANSFER;
  spec->curPos = pos;
  return 0;
}

/* ===== FMTell (QELVM32.@22) ===== */
extern "C" VMDWord QELVMAPI FMTell(FileSpec *spec) { return spec ? spec->curPos : 0; }

// ---- 4. FMGetEOF, FMSetEOF, FMFlush -----------------------------------------

/* ===== FMGetEOF (QELVM32.@11) ===== */
// The length in bytes, also left in curPos; 0 when it cannot be had (then
// curPos is untouched if a native handle could not be taken back).
extern "C" VMDWord QELVMAPI FMGetEOF(FileSpec *spec) {
  if (!spec) return 0;
  VMDWord length = 0;
  fileLength(spec, length);
  return length;
}

namespace qelvm::fm {

VMError setLength(FileSpec *spec, VMDWord newLength, NativeGrowth growth) {
  // Pending data reaching past the new end go out first; their failed
  // write-out ends the call.
  VMError status = spec->bufSlot ? FMBufOnSetEOF(spec, newLength) : 0;
  if (status) return status;
  if (spec->fsId != FS_NATIVE) {
    status = dispatch(kOpSetEOF, spec, newLength);
  } else {
    // Acting on a length that could not be had would cut or fill the file
    // in the wrong place (a failed query reads as 0).
    VMDWord current;
    status = fileLength(spec, current);
    if (status) return status;
    if (current > newLength || (current < newLength && growth == NativeGrowth::kReserve)) {
      status = holdNative(spec);
      if (status) return status;
      status = seekTo(handleOf(spec), newLength);
      if (status == 0 && !SetEndOfFile(handleOf(spec))) status = mapOsError();
      endNative(spec);
    } else if (current < newLength) {
      static const char kFill = ' ';
      status = writeCore(spec, newLength - 1, 1, &kFill, false);
    }
  }
  if (status == 0) spec->curPos = newLength;
  return status;
}

}  // namespace qelvm::fm

/* ===== FMSetEOF (QELVM32.@20) ===== */
// Cuts or extends the file to newLength bytes (an extension ends in a
// space, 0x20).  0 (curPos then newLength), the mapped error, VME_CHANGED
// or the file system's status.
extern "C" VMError QELVMAPI FMSetEOF(FileSpec *spec, VMDWord newLength) {
  if (!spec) return VME_NOSPEC;
  return setLength(spec, newLength, NativeGrowth::kLastByte);
}

/* ===== FMFlush (QELVM32.@9) ===== */
// Commits what the platform holds by closing the handle; an attached file
// then takes it back at curPos (its status is the result), a detached one
// stays without.  Installed file systems: their flush.
extern "C" VMError QELVMAPI FMFlush(FileSpec *spec) {
  if (!spec) return VME_NOSPEC;
  // Pending data go out first; their failed write-out is the result,
  // although the rest still runs.
  const VMError synced = spec->bufSlot ? FMBufSync(spec, kBufSyncWrite) : 0;
  VMError status = 0;
  if (spec->fsId != FS_NATIVE) {
    status = dispatch(kOpFlush, spec);
  } else {
    releaseHandle(spec);
    if (!(spec->flags & FSF_DETACHED)) status = acquireHandle(spec);
  }
  return synced ? synced : status;
}
