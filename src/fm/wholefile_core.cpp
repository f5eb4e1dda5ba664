// Whole-file operations on FileSpecs that need not be open: copy (with
// progress and cancel), rename, delete, same-file test and re-stamping,
// the same for every kind of file, which does its own part (kind_core.h);
// and the moves of native paths that native and FS_STORAGE files share.
//
//   1. Same file
//   2. Setting the last-write time
//   3. Delete
//   4. Copy
//   5. Rename
//   6. Moves on disk (onto a taken name without losing it)
#include "fm/wholefile_core.h"

#include <cstring>

#include <initializer_list>

#include "fm/buffer_core.h"
#include "fm/kind_core.h"
#include "fm/native_core.h"
#include "fm/open_core.h"
#include "fm/transfer_core.h"
#include "frame/status_core.h"
#include "os/error.h"
#include "os/files.h"
#include "os/memory.h"
#include "os/paths.h"
#include "os/text.h"
#include "util/memblock_core.h"
#include "util/path_core.h"

namespace qelvm::fm {

namespace {

// The copy and the rename work beneath the buffering layer: pending data
// are written out first, and a file about to be written loses its read
// buffers.
constexpr unsigned kSyncWriteAndDrop = kBufSyncWrite | kBufSyncDropReads;

}  // namespace

// ---- 1. Same file ----------------------------------------------------------

VMBool fmSameFile(FileSpec *a, FileSpec *b) {
  if (a->fsId != b->fsId) return 0;  // two file systems never match
  return kindOf(a).sameFile(a, b);
}

bool sameNativeFile(const char *a, const char *b) {
  // Names are compared character by character ignoring case (os::sameName),
  // as file systems compare them, not by the locale's linguistic rules.
  char fullA[kPathRoom], fullB[kPathRoom];
  if (!os::fullPath(a, fullA) || !os::fullPath(b, fullB)) return false;
  if (os::sameName(fullA, fullB)) return true;
  // A file that is not there is another file only by its name.  Two that
  // are there are one when they have one volume and index, whatever their
  // names: another letter case, a short name (which volumes without 8.3
  // names lack), a second hard link, a substituted drive.  Their facts
  // come first, since they are far cheaper than their identities (one
  // query by name each, against an open and a query of the volume): one
  // file under two names has one length, one creation and one last-write
  // time, so two that differ in any of them are two files.  A copy with
  // its source's length and time still has a creation time of its own.
  // The first file is asked again after the second: a file another
  // program writes meanwhile could show the second name other facts than
  // the first, so the facts prove two files only where the first file's
  // stayed as they were around the second's.
  os::NameFacts factsA, factsB, againA;
  if (os::attributeFacts(fullA, &factsA) || os::attributeFacts(fullB, &factsB)) return false;
  const auto agree = [](const os::NameFacts &x, const os::NameFacts &y) {
    return x.length == y.length && x.lastWrite == y.lastWrite && x.created == y.created;
  };
  if (!agree(factsA, factsB) && os::attributeFacts(fullA, &againA) == VME_OK &&
      agree(factsA, againA))
    return false;
  bool known = false;
  const bool same = oneFile(fullA, fullB, &known);
  if (known) return same;
  // No identity (a file system without file indexes, a refused open): the
  // short forms.
  char shortA[kPathRoom], shortB[kPathRoom];
  const bool hasA = os::shortPath(fullA, shortA);
  const bool hasB = os::shortPath(fullB, shortB);
  return hasA && hasB && os::sameName(shortA, shortB);
}

// ---- 2. Setting the last-write time ----------------------------------------

VMError fmISetTime(FileSpec *spec, DosDateTime value) {
  if (value == 0) return VME_OK;  // changes nothing
  // A kind that sets the time through the open file has a closed one
  // opened for writing for the moment of the call (fmOpen's status when it
  // cannot be); the file keeps the open state it had.
  const FileKind &kind = kindOf(spec);
  const bool borrowed = kind.setTimeOpens && !(spec->flags & FSF_OPEN);
  if (borrowed) {
    if (VMError status = fmOpen(spec, FM_MODE_WRITE)) return status;
  }
  const VMError status = kind.setTime(spec, value);
  if (borrowed) fmClose(spec);
  return status;
}

// ---- 3. Delete -------------------------------------------------------------

void fmDelete(FileSpec *spec) {
  // A handle a closed FileSpec still holds (fmClose) would keep the file.
  if (spec->flags & FSF_OPEN) {
    fmClose(spec);
  } else {
    kindOf(spec).release(spec);
  }
  kindOf(spec).remove(spec);
}

// ---- 4. Copy ---------------------------------------------------------------

namespace {

// The copy's buffer: the largest block to be had (allocLargest: at most
// kLargestBlock bytes, less when memory is short), one step of the copy
// per buffer.  Between two native files that hold their handles no host
// sees the platform's transfers, and transfers of kLargestBlock bytes (not
// a multiple of the 4 KiB page) are slower than the platform's own copy: there the copy moves a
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

// VME_OK, VME_NOMEM (no block at all) or VME_NOLOCK (the block freed again).
// A copy of len bytes needs no more than a step of len bytes (one step: its
// calls are the same whatever the buffer's size), nor spans beyond len.
VMError takeCopyBuffer(bool spans, VMDWord len, CopyBuffer &buffer) {
  if (len < kLargestBlock) {
    if ((buffer.block = os::allocBlock(len))) buffer.step = buffer.span = len;
  }
  if (!buffer.block) {
    VMWord size = 0;
    buffer.block = allocLargest(&size);
    if (!buffer.block) return VME_NOMEM;
    buffer.step = buffer.span = size;
  }
  if (spans && len > buffer.step) {
    const VMDWord steps = (len + buffer.step - 1) / buffer.step;
    const VMDWord span = (steps < kSpanSteps ? steps : kSpanSteps) * buffer.step;
    if (os::Block large = os::allocBlock(span)) {
      os::freeBlock(buffer.block);
      buffer.block = large;
      buffer.span = span;
    }
  }
  buffer.bytes = os::lockBlock(buffer.block);
  if (!buffer.bytes) {
    os::freeBlock(buffer.block);
    return VME_NOLOCK;
  }
  return VME_OK;
}

// Moves len bytes from src to dst in steps of the buffer's step, beneath
// the buffering layer, reporting progress (0 first, after each step, and
// len at the end whatever happened).  VME_FAILED when the callback cancels.
// With spans, a span's steps are reported once its one read and one write
// are done; a span whose transfer fails is done again in plain steps, so
// that the steps before the failure are reported and the failure is the
// step's own.
VMError copySteps(FileSpec *src, FileSpec *dst, VMDWord len, FMCopyProgress progress,
                  VMDWord user) {
  // Spans need files whose kinds allow them both (two native files whose
  // handles stay).
  const FileKind &from = kindOf(src), &to = kindOf(dst);
  CopyBuffer buffer;
  VMError status = takeCopyBuffer(from.spans(src) && to.spans(dst), len, buffer);
  if (status) return status;
  if (progress) progress(user, len, 0);
  for (VMDWord done = 0; status == VME_OK && done < len;) {
    const VMDWord end = len - done > buffer.span ? done + buffer.span : len;
    const bool moved = buffer.span > buffer.step &&
                       from.read(src, done, end - done, buffer.bytes) == VME_OK &&
                       to.write(dst, done, end - done, buffer.bytes) == VME_OK;
    while (status == VME_OK && done < end) {
      const VMWord step = static_cast<VMWord>(end - done < buffer.step ? end - done : buffer.step);
      if (moved) {
        src->curPos = dst->curPos = done + step;  // where the step's own transfers leave them
      } else {
        status = readCore(src, done, step, buffer.bytes, false);
        if (status == VME_OK) status = writeCore(dst, done, step, buffer.bytes, false);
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
    VMError status = fmOpen(src, FM_MODE_READ);
    if (status) return status;
    openedSrc = true;
  }
  VMError status = kindOf(src).copyStamp(src, stamp);
  if (status == VME_OK) {
    // An empty source still sets the length, so that a destination that
    // was open and longer ends up as empty as the source.
    // A length that cannot be had fails the copy: taken for 0 it would
    // leave an empty copy reported as a good one.
    // The destination's space is reserved, not filled: the copy writes
    // every byte of it.
    VMDWord len = 0;
    status = fileLength(src, len);
    if (status == VME_OK) status = setLength(dst, len, Growth::kReserve);
    if (status == VME_OK && len > 0) status = copySteps(src, dst, len, progress, user);
  }
  if (openedSrc) fmClose(src);
  return status;
}

}  // namespace

// Copies src onto dst (created or emptied unless it is open); the copy
// carries the stamp the source's kind gives it (copyStamp).
VMError fmCopyEx(FileSpec *src, FileSpec *dst, FMCopyProgress progress, VMDWord user) {
  // The copy reads and writes beneath the buffering layer.  Bytes of the
  // source that the host was told were written but that fail to reach the
  // file would be missing from the copy: that write-out's status is the
  // copy's result, and nothing is copied.  The destination's own pending
  // bytes are replaced by the copy, so its write-out cannot lose anything.
  if (src->flags & FSF_OPEN) {
    if (VMError status = bufSync(src, kBufSyncWrite)) return status;
  }
  if (dst->flags & FSF_OPEN) bufSync(dst, kSyncWriteAndDrop);
  if (!kindOf(src).present(src)) return VME_NOSOURCE;
  if (fmSameFile(src, dst)) return VME_SAMEFILE;
  bool openedDst = false;
  if (!(dst->flags & FSF_OPEN)) {
    VMError status = fmOpenCreate(dst);
    if (status) return status;
    openedDst = true;
  }
  DosDateTime stamp = 0;
  VMError status = copyContents(src, dst, progress, user, &stamp);
  if (status) {
    fmDelete(dst);
    return status;
  }
  status = fmISetTime(dst, stamp);
  if (openedDst) fmClose(dst);
  return status;
}

// ---- 5. Rename -------------------------------------------------------------

VMError fmRename(FileSpec *from, FileSpec *to) {
  // A write-out that fails would leave acknowledged bytes behind: its status
  // is the rename's result and nothing is moved or renamed.
  for (FileSpec *spec : {from, to}) {
    if (spec->flags & FSF_OPEN) {
      if (VMError status = bufSync(spec, kSyncWriteAndDrop)) return status;
    }
  }
  const FileKind &kind = kindOf(from);
  if (!kind.renameReopens) return kind.rename(from, to);
  // Closed for the move and opened again afterwards in the mode it had.
  const bool wasOpen = (from->flags & FSF_OPEN) != 0;
  if (wasOpen) fmClose(from);
  if (to->flags & FSF_OPEN) fmClose(to);
  const VMError status = kind.rename(from, to);
  if (wasOpen) fmOpen(from, (from->flags & FSF_WRITE) ? FM_MODE_WRITE : FM_MODE_READ);
  return status;
}

// ---- 6. Moves on disk --------------------------------------------------------

namespace {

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
// source.  Here, at every instant each of the two names holds either its
// old content or the rename's result, so that a process ended half-way
// loses neither file; what it leaves besides bears a name of its kind
// (os::Fresh):
//   1. the source is copied beside `to` under a fresh name, qvmXXXX.tmp (a
//      disk that fills fails here: the copy is removed);
//   2. a file at `to` is kept under a second fresh name beside it,
//      qvbXXXX.tmp: a hard link, or a copy on a volume without them;
//   3. the copy takes the name `to` in one step, replacing what is there;
//   4. the source is deleted (a file held open without delete sharing
//      cannot be);
//   5. the backup is deleted.
// A failure at steps 1 to 3 removes what was made and is the result.  A
// failure at step 4 gives `to` back what it held (the backup moved over
// it in one step, or the copy deleted where there was nothing) and is the
// result; where that fails too, the source's content stands under both
// names: VME_COPIED, the backup left beside `to`.  A backup that cannot
// be deleted at step 5 stays; the rename happened.  A read-only source,
// which step 4 would refuse after the whole copy, and a read-only file or
// a directory at `to`, which the replacing move would refuse or step 3
// pass, are refused first (ERROR_ACCESS_DENIED).
VMError moveAcrossVolumes(const char *from, const char *to) {
  VMDWord source = 0, target = 0;
  if (VMError status = os::attributesOf(from, &source)) return status;
  const bool replacing = os::attributesOf(to, &target) == VME_OK;
  if ((source & os::kAttributeReadOnly) ||
      (replacing && (target & (os::kAttributeReadOnly | os::kAttributeDirectory)))) {
    return statusFromOsError(os::kErrorAccessDenied);
  }
  char toDir[kPathRoom], copy[kPathRoom], backup[kPathRoom];
  directoryPart(to, toDir, os::isLeadByte);
  VMError status = os::copyToFreshName(from, toDir, os::Fresh::kCopy, copy);
  if (status) return status;
  bool backedUp = false;
  if (replacing) {
    // A second name costs nothing where the volume has them.
    status = os::linkToFreshName(to, toDir, os::Fresh::kBackup, backup);
    if (status) status = os::copyToFreshName(to, toDir, os::Fresh::kBackup, backup);
    backedUp = status == VME_OK;
  }
  if (status == VME_OK) status = replacing ? os::moveReplacing(copy, to) : os::moveFile(copy, to);
  if (status) {
    discard(copy);
    if (backedUp) os::deleteFile(backup);  // a second name of the file at `to`, or a copy
    return status;
  }
  status = os::deleteFile(from);
  if (status) {
    const VMError back = replacing ? os::moveReplacing(backup, to) : os::deleteFile(to);
    return back == VME_OK ? status : VME_COPIED;
  }
  if (replacing) os::deleteFile(backup);
  return VME_OK;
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
  directoryPart(to, dir, os::isLeadByte);
  if (VMError status = os::moveToFreshName(to, dir, os::Fresh::kBackup, aside)) return status;
  if (VMError status = os::moveFile(from, to)) {
    os::moveFile(aside, to);
    return status;
  }
  os::deleteFile(aside);
  return VME_OK;
}

VMError moveReplacing(const char *from, const char *to) {
  // On one volume the platform's replacing rename happens wholly or not at
  // all.  Across volumes it is refused (no leave to copy) and done here.
  const VMError status = os::moveReplacing(from, to);
  if (status == os::kErrorNotSameDevice) return moveAcrossVolumes(from, to);
  if (status == VME_NOPROC) return moveAside(from, to);  // platforms without a replacing move
  return status;
}

// Copies a name into a field of `room` bytes: at most room - 1 characters,
// zero-filled behind.
void copyName(char *field, const char *name, std::size_t room) {
  std::size_t n = boundedLength(name, room - 1);
  std::memmove(field, name, n);
  std::memset(field + n, 0, room - n);
}

VMError moveOnDisk(FileSpec *from, const FileSpec *to) {
  if (!nameTerminated(*from) || !nameTerminated(*to)) return VME_FAILED;
  VMError status = moveReplacing(from->name, to->name);
  if (status == VME_OK) {
    copyName(from->name, to->name, sizeof from->name);
    from->flags &= ~FSF_TEMP;
  }
  return status;
}

}  // namespace qelvm::fm
