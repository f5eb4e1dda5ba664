// Whole-file operations on FileSpecs that need not be open: copy (with
// progress and cancel), rename, delete, same-file test and re-stamping.
//
//   1. Same file
//   2. Setting the last-write time
//   3. Delete
//   4. Copy
//   5. Rename (moving onto a taken name without losing it)
#include <string.h>

#include "fm/buffer.h"
#include "fm/native.h"
#include "fm/os.h"
#include "fm/registry.h"
#include "fm/times.h"
#include "fm/transfer.h"
#include "fm/wholefile.h"
#include "frame/status_core.h"
#include "qelvm32.h"
#include "util/path_core.h"

using namespace qelvm;
using namespace qelvm::fm;

namespace {

// The copy and the rename work beneath the buffering layer: pending data
// are written out first, and a file about to be written loses its read
// buffers.
constexpr unsigned kSyncWriteAndDrop = kBufSyncWrite | kBufSyncDropReads;

}  // namespace

// ---- 1. Same file ----------------------------------------------------------

namespace qelvm::fm {

bool sameNativeFile(const char *a, const char *b) {
  // Names are compared character by character ignoring case (os::sameName),
  // as file systems compare them, not by the locale's linguistic rules.
  char fullA[kPathRoom], fullB[kPathRoom];
  if (!os::fullPath(a, fullA) || !os::fullPath(b, fullB)) return false;
  if (os::sameName(fullA, fullB)) return true;
  // A file that is not there is another file only by its name.  Two that
  // are there are one when they have one volume and index, whatever their
  // names: another letter case, a short name (which volumes without 8.3
  // names lack), a second hard link, a substituted drive.
  VMDWord attributes;
  if (os::attributesOf(fullA, &attributes) || os::attributesOf(fullB, &attributes)) return false;
  FileIdentity idA, idB;
  if (identityOf(fullA, idA) && identityOf(fullB, idB)) return idA.volume == idB.volume && idA.index == idB.index;
  // No identity (a file system without file indexes, a refused open): the
  // short forms.
  char shortA[kPathRoom], shortB[kPathRoom];
  const bool hasA = os::shortPath(fullA, shortA);
  const bool hasB = os::shortPath(fullB, shortB);
  return hasA && hasB && os::sameName(shortA, shortB);
}

}  // namespace qelvm::fm

/* ===== FMSameFile (QELVM32.@16) ===== */
// Nonzero when both name the same file: native files by volume and file
// index where both can be opened, else by their full, then short, paths
// ignoring case character by character; installed file systems by their
// own sameFile (0 when they have none).  FileSpecs of two file systems
// never match.
extern "C" VMBool QELVMAPI FMSameFile(FileSpec *a, FileSpec *b) {
  if (!a || !b || a->fsId != b->fsId) return 0;
  if (a->fsId != 0) {
    auto same = reinterpret_cast<VMBool(QELVMCALLBACK *)(FileSpec *, FileSpec *)>(
        procOf(a->fsId, kSlotSameFile));
    return same ? same(a, b) : 0;
  }
  if (!nameTerminated(*a) || !nameTerminated(*b)) return 0;
  return sameNativeFile(a->name, b->name) ? 1 : 0;
}

// ---- 2. Setting the last-write time ----------------------------------------

namespace {

// An open native file: 0 or 0xFFFF.  A detached file that holds no handle
// takes it back for the moment of the call.
VMError setNativeTime(FileSpec *spec, DosDateTime value) {
  os::FileTime utc;
  if (dosDateTimeToUniversal(value, &utc)) return VME_FAILED;
  bool borrowed = spec->osHandle == 0;
  if (borrowed) {
    VMError status = acquireHandle(spec);
    if (status) return status;
  }
  VMError status = os::setLastWrite(spec->osHandle, utc) ? VME_FAILED : 0;
  if (borrowed && (spec->flags & FSF_DETACHED)) releaseHandle(spec);
  return status;
}

// A compound file named by path: 0 when the storage service set the time,
// else 0xFFFF.
VMError setStorageTime(FileSpec *spec, DosDateTime value) {
  os::FileTime utc;
  if (dosDateTimeToUniversal(value, &utc) || !nameTerminated(*spec)) return VME_FAILED;
  return os::setStorageTime(spec->name, utc) ? 0 : VME_FAILED;
}

}  // namespace

/* ===== FMISetTime (QELVM32.@31) ===== */
// Gives a native or FS_STORAGE file the last-write time `value` (local
// time).  0 (also for value 0, which changes nothing, and for other file
// systems); FMOpen's status when a closed native file cannot be opened;
// 0xFFFF when the value does not convert or the platform refuses it;
// VME_NOSPEC for a null FileSpec.  A native file keeps the open state it had.
extern "C" VMError QELVMAPI FMISetTime(FileSpec *spec, DosDateTime value) {
  if (!spec) return VME_NOSPEC;
  if (value == 0) return 0;
  if (spec->fsId == FS_STORAGE) return setStorageTime(spec, value);
  if (spec->fsId != 0) return 0;
  bool wasOpen = (spec->flags & FSF_OPEN) != 0;
  if (!wasOpen) {
    VMError status = FMOpen(spec, FM_MODE_WRITE);
    if (status) return status;
  }
  VMError status = setNativeTime(spec, value);
  if (!wasOpen) FMClose(spec);
  return status;
}

// ---- 3. Delete -------------------------------------------------------------

/* ===== FMDelete (QELVM32.@8) ===== */
// Closes the file if open, then removes it; nothing is reported.
extern "C" void QELVMAPI FMDelete(FileSpec *spec) {
  if (!spec) return;
  if (spec->flags & FSF_OPEN) FMClose(spec);
  if (spec->fsId != 0) {
    dispatch(kOpRemove, spec);
  } else if (nameTerminated(*spec)) {
    os::deleteFile(spec->name);
  }
}

// ---- 4. Copy ---------------------------------------------------------------

namespace {

// The copy's buffer: the largest block MMAllocLargest gets (63,488 bytes,
// less when memory is short), one step of the copy per buffer.  Between two
// native files that hold their handles no host sees the platform's
// transfers, and transfers of 63,488 bytes (not a multiple of the 4 KiB
// page) are slower than the platform's own copy: there the copy moves a
// span of kSpanSteps steps (page-aligned) per platform transfer, through
// one block of that fixed size obtained the same way, while its steps
// (their progress calls, cancel, positions, statuses) stay as they are.
// Where that block cannot be had, the copy keeps the step-sized one.
constexpr VMDWord kSpanSteps = 8;

struct CopyBuffer {
  os::Block block = nullptr;
  void *bytes = nullptr;
  VMDWord step = 0;  // bytes per step
  VMDWord span = 0;  // bytes per platform transfer: a whole number of steps
};

// 0, VME_NOMEM (no block at all) or VME_NOLOCK (the block freed again).
VMError takeCopyBuffer(bool spans, CopyBuffer &buffer) {
  VMWord size = 0;
  buffer.block = os::allocLargestBlock(&size);
  if (!buffer.block) return VME_NOMEM;
  buffer.step = buffer.span = size;
  if (spans) {
    if (os::Block large = os::allocBlock(kSpanSteps * size)) {
      os::freeBlock(buffer.block);
      buffer.block = large;
      buffer.span = kSpanSteps * size;
    }
  }
  buffer.bytes = os::lockBlock(buffer.block);
  if (!buffer.bytes) {
    os::freeBlock(buffer.block);
    return VME_NOLOCK;
  }
  return 0;
}

// Spans need two native files whose handles stay (a detached file takes its
// handle back, and checks its stamp, at every step).
bool spansAllowed(const FileSpec *src, const FileSpec *dst) {
  return src->fsId == FS_NATIVE && dst->fsId == FS_NATIVE && !((src->flags | dst->flags) & FSF_DETACHED);
}

// Moves len bytes from src to dst in steps of the buffer's step, beneath
// the buffering layer, reporting progress (0 first, after each step, and
// len at the end whatever happened).  0xFFFF when the callback cancels.
// With spans, a span's steps are reported once its one read and one write
// are done; a span whose transfer fails is done again in plain steps, so
// that the steps before the failure are reported and the failure is the
// step's own.
VMError copySteps(FileSpec *src, FileSpec *dst, VMDWord len, FMCopyProgress progress,
                  VMDWord user) {
  CopyBuffer buffer;
  VMError status = takeCopyBuffer(spansAllowed(src, dst), buffer);
  if (status) return status;
  if (progress) progress(user, len, 0);
  for (VMDWord done = 0; status == 0 && done < len;) {
    const VMDWord end = len - done > buffer.span ? done + buffer.span : len;
    const bool moved = buffer.span > buffer.step && readNative(src, done, end - done, buffer.bytes) == 0 &&
                       writeNative(dst, done, end - done, buffer.bytes) == 0;
    while (status == 0 && done < end) {
      const VMWord step = static_cast<VMWord>(end - done < buffer.step ? end - done : buffer.step);
      if (moved) {
        src->curPos = dst->curPos = done + step;  // where the step's own transfers leave them
      } else {
        status = readCore(src, done, step, buffer.bytes, false);
        if (status == 0) status = writeCore(dst, done, step, buffer.bytes, false);
        if (status) break;
      }
      if (progress && progress(user, len, done + step) == 0) {
        status = VME_FAILED;
      } else {
        done += step;
      }
    }
  }
  if (progress) progress(user, len, len);
  os::unlockBlock(buffer.block);
  os::freeBlock(buffer.block);
  return status;
}

// Opens src if need be, takes the stamp the copy will carry, sets dst's
// length once and copies; src is closed again if this opened it.
VMError copyContents(FileSpec *src, FileSpec *dst, FMCopyProgress progress, VMDWord user,
                     DosDateTime *stamp) {
  bool openedSrc = false;
  if (!(src->flags & FSF_OPEN)) {
    VMError status = FMOpen(src, FM_MODE_READ);
    if (status) return status;
    openedSrc = true;
  }
  VMError status = 0;
  if (src->fsId == 0) {
    status = FMTime(src, stamp);
  } else {
    FMSysTime(stamp);  // installed file systems have no times of their own
  }
  if (status == 0) {
    // An empty source still sets the length, so that a destination that
    // was open and longer ends up as empty as the source.
    // A length that cannot be had fails the copy: taken for 0 it would
    // leave an empty copy reported as a good one.
    // The destination's space is reserved, not filled: the copy writes
    // every byte of it.
    VMDWord len = 0;
    status = fileLength(src, len);
    if (status == 0) status = setLength(dst, len, NativeGrowth::kReserve);
    if (status == 0 && len > 0) status = copySteps(src, dst, len, progress, user);
  }
  if (openedSrc) FMClose(src);
  return status;
}

}  // namespace

/* ===== FMCopyEx (QELVM32.@156) ===== */
// Copies src onto dst (created or emptied unless it is open) and gives the
// copy src's last-write stamp (the current time for a source on an
// installed file system).  0; VME_NOSOURCE for a missing native source;
// VME_SAMEFILE; the failing step's status, with dst deleted; 0xFFFF when
// progress returns 0, dst deleted too; FMISetTime's status when only the
// stamp could not be set; VME_NOSPEC for a null FileSpec.
extern "C" VMError QELVMAPI FMCopyEx(FileSpec *src, FileSpec *dst, FMCopyProgress progress,
                                     VMDWord user) {
  if (!src || !dst) return VME_NOSPEC;
  // The copy reads and writes beneath the buffering layer.  Bytes of the
  // source that the host was told were written but that fail to reach the
  // file would be missing from the copy: that write-out's status is the
  // copy's result, and nothing is copied.  The destination's own pending
  // bytes are replaced by the copy, so its write-out cannot lose anything.
  if (src->flags & FSF_OPEN) {
    if (VMError status = FMBufSync(src, kBufSyncWrite)) return status;
  }
  if (dst->flags & FSF_OPEN) FMBufSync(dst, kSyncWriteAndDrop);
  if (src->fsId == 0 && !FMFileExists(src, nullptr)) return VME_NOSOURCE;
  if (FMSameFile(src, dst)) return VME_SAMEFILE;
  bool openedDst = false;
  if (!(dst->flags & FSF_OPEN)) {
    VMError status = FMOpenCreate(dst);
    if (status) return status;
    openedDst = true;
  }
  DosDateTime stamp = 0;
  VMError status = copyContents(src, dst, progress, user, &stamp);
  if (status) {
    FMDelete(dst);
    return status;
  }
  status = FMISetTime(dst, stamp);
  if (openedDst) FMClose(dst);
  return status;
}

/* ===== FMCopy (QELVM32.@7) ===== */
extern "C" VMError QELVMAPI FMCopy(FileSpec *src, FileSpec *dst) {
  return FMCopyEx(src, dst, nullptr, 0);
}

// ---- 5. Rename -------------------------------------------------------------

namespace qelvm::fm {

namespace {

// The directory part of a path, up to and including its last backslash,
// into dir (kPathRoom bytes); "" (the current directory) when it has none.
void directoryPart(const char *path, char *dir) {
  size_t end = directoryLength(path, os::isLeadByte, Separators::kBackslash);
  memcpy(dir, path, end);
  dir[end] = 0;
}

// Removes a copy of the rename's own, also when it took the source's
// read-only attribute.
void discard(const char *copy) {
  os::clearAttributes(copy);
  os::deleteFile(copy);
}

// Across volumes the platform's move copies the source over the file at
// `to` in place and removes the source afterwards, so that a copy that
// runs out of room, or a source that then cannot be removed (read-only,
// held open), fails the call with `to` already holding part or all of the
// source.  Here every step can be undone until the rename has happened:
//   1. the source is copied beside `to` under a fresh name (a disk that
//      fills fails here: the copy is removed);
//   2. the source is moved aside on its own volume, which proves it can go
//      (a file held open without delete sharing cannot be moved);
//   3. the file at `to` is moved aside on its volume, and the copy takes
//      its name;
//   4. the source is deleted (a read-only file cannot be);
//   5. the old file at `to` is deleted.
// A failure at steps 1 to 4 puts everything back and is the result.  A
// read-only file or a directory at `to` is refused first (5), as the
// platform's replacing move refuses it, since step 3 would pass it.
VMError moveAcrossVolumes(const char *from, const char *to) {
  VMDWord target = 0;
  const bool replacing = os::attributesOf(to, &target) == 0;
  if (replacing && (target & (os::kAttributeReadOnly | os::kAttributeDirectory))) {
    return statusFromOsError(os::kErrorAccessDenied);
  }
  char fromDir[kPathRoom], toDir[kPathRoom], copy[kPathRoom], source[kPathRoom], old[kPathRoom];
  directoryPart(from, fromDir);
  directoryPart(to, toDir);
  VMError status = os::copyToFreshName(from, toDir, copy);
  if (status) return status;
  status = os::moveToFreshName(from, fromDir, source);
  if (status) {
    discard(copy);
    return status;
  }
  if (replacing) status = os::moveToFreshName(to, toDir, old);
  if (status == 0) {
    status = os::moveFile(copy, to);
    if (status && replacing) os::moveFile(old, to);
  }
  if (status == 0) {
    status = os::deleteFile(source);
    if (status) {
      os::moveFile(to, copy);
      if (replacing) os::moveFile(old, to);
    }
  }
  if (status) {
    os::moveFile(source, from);
    discard(copy);
    return status;
  }
  if (replacing) os::deleteFile(old);
  return 0;
}

}  // namespace

VMError moveAside(const char *from, const char *to) {
  // The new name is free, or both names are one file (a change of case):
  // a plain move does it.
  VMDWord attributes;
  if (os::attributesOf(to, &attributes) || sameNativeFile(from, to)) return os::moveFile(from, to);
  // Park the file at the new name under a fresh name beside it, move, and
  // put it back if the move fails.
  char dir[kPathRoom], aside[kPathRoom];
  directoryPart(to, dir);
  if (VMError status = os::moveToFreshName(to, dir, aside)) return status;
  if (VMError status = os::moveFile(from, to)) {
    os::moveFile(aside, to);
    return status;
  }
  os::deleteFile(aside);
  return 0;
}

VMError moveReplacing(const char *from, const char *to) {
  // On one volume the platform's replacing rename happens wholly or not at
  // all.  Across volumes it is refused (no leave to copy) and done here.
  const VMError status = os::moveReplacing(from, to);
  if (status == os::kErrorNotSameDevice) return moveAcrossVolumes(from, to);
  if (status == VME_NOPROC) return moveAside(from, to);  // platforms without a replacing move
  return status;
}

}  // namespace qelvm::fm

namespace {

// Copies a name into a field of `room` bytes: at most room - 1 characters,
// zero-filled behind.
void copyName(char *field, const char *name, size_t room) {
  size_t n = boundedLength(name, room - 1);
  memmove(field, name, n);
  memset(field + n, 0, room - n);
}

// Moves the disk file named by from onto to's name; on success from takes
// that name and is no longer a temporary FileSpec.
VMError moveOnDisk(FileSpec *from, const FileSpec *to) {
  if (!nameTerminated(*from) || !nameTerminated(*to)) return VME_FAILED;
  VMError status = moveReplacing(from->name, to->name);
  if (status == 0) {
    copyName(from->name, to->name, sizeof from->name);
    from->flags &= ~FSF_TEMP;
  }
  return status;
}

}  // namespace

/* ===== FMRename (QELVM32.@15) ===== */
// Gives `from` the name held in `to`.  Native and FS_STORAGE files move on
// disk; a file already at the new name is replaced only when the move
// succeeds (a failed rename leaves both files as they were and returns the
// mapped error).  Other file systems only change the name in `from` (cut to
// 31 characters, in `to` too): 0.  VME_NOSPEC for a null FileSpec.
extern "C" VMError QELVMAPI FMRename(FileSpec *from, FileSpec *to) {
  if (!from || !to) return VME_NOSPEC;
  // A write-out that fails would leave acknowledged bytes behind: its status
  // is the rename's result and nothing is moved or renamed.
  if ((from->flags & FSF_OPEN) && from->bufSlot) {
    if (VMError status = FMBufSync(from, kSyncWriteAndDrop)) return status;
  }
  if ((to->flags & FSF_OPEN) && to->bufSlot) {
    if (VMError status = FMBufSync(to, kSyncWriteAndDrop)) return status;
  }

  if (from->fsId == 0) {
    bool wasOpen = (from->flags & FSF_OPEN) != 0;
    if (wasOpen) releaseHandle(from);  // stays open without a handle
    if (to->fsId == 0) releaseHandle(to);
    VMError status = moveOnDisk(from, to);
    if (wasOpen && from->osHandle == 0) acquireHandle(from);  // outcome not reported
    return status;
  }

  if (from->fsId == FS_STORAGE) {
    bool wasOpen = (from->flags & FSF_OPEN) != 0;
    if (wasOpen) FMClose(from);
    if (to->flags & FSF_OPEN) FMClose(to);
    VMError status = moveOnDisk(from, to);
    if (wasOpen) FMOpen(from, (from->flags & FSF_WRITE) ? FM_MODE_WRITE : FM_MODE_READ);
    return status;
  }

  // The file system keeps its names in 32 bytes; only the record changes.
  if (boundedLength(to->name, FS_NAME_ROOM) >= FS_NAME_ROOM) to->name[FS_NAME_ROOM - 1] = 0;
  copyName(from->name, to->name, FS_NAME_ROOM);
  if (from->name[0] != 0) from->flags &= ~FSF_TEMP;
  return 0;
}
