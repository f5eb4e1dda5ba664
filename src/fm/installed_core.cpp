// Files of the file systems the host installs: the slots of
// kInstalledFiles and kStorageFiles (kind_core.h), over the entry points
// of their SFMProcs through the dispatcher (registry_core.h), with the
// file manager's own rules around them: positions that stay below 4 GiB,
// a file grown before a write past its end, curPos kept by the file
// manager.  FS_STORAGE is such a file system whose names are native
// paths: its times and renames are the disk's.
//
//   1. Open files
//   2. Files by name
//   3. FS_STORAGE: times and renames on disk
//   4. The kinds
#include "fm/buffer_core.h"
#include "fm/kind_core.h"
#include "fm/native_core.h"
#include "fm/registry_core.h"
#include "fm/times_core.h"
#include "fm/wholefile_core.h"
#include "os/files.h"
#include "util/path_core.h"

namespace qelvm::fm {
namespace {

// ---- 1. Open files -------------------------------------------------------------

VMError installedOpen(FileSpec *spec, bool create, VMDWord mode) {
  return dispatch(create ? kOpOpenCreate : kOpOpen, spec, mode);
}

void installedClose(FileSpec *spec) { dispatch(kOpClose, spec); }

// What an installed file system's file has no need of: a commit, a handle.
VMError nothingToDo(FileSpec *) { return VME_OK; }
void nothingToRelease(FileSpec *) {}

// Positions are 32-bit: a transfer of an installed file system may not end
// beyond 4 GiB, where curPos would wrap.
bool endFits(VMDWord pos, VMDWord count) { return pos <= 0xFFFFFFFFu - count; }

VMError installedRead(FileSpec *spec, VMDWord pos, VMDWord count, void *dst) {
  if (!endFits(pos, count)) return VME_TRANSFER;
  VMError status = dispatch(kOpRead, spec, pos, count, dst);
  if (status == VME_OK) spec->curPos = pos + count;
  return status;
}

VMError installedLength(FileSpec *spec, VMDWord &length) {
  length = 0;
  // A file system that is no longer installed has no length to give: the
  // dispatcher's answer for the record (as FMRead gets), not 0.  One
  // that is installed but has no getEOF has length 0.
  void *proc;
  if (VMError missing = findProc(spec->fsId, kSlotGetEOF, &proc)) return missing;
  if (proc) length = reinterpret_cast<decltype(SFMProcs::getEOF)>(proc)(spec);
  spec->curPos = length;
  return VME_OK;
}

VMError installedWrite(FileSpec *spec, VMDWord pos, VMDWord count, const void *src) {
  if (!endFits(pos, count)) return VME_TRANSFER;
  // The file system's write never grows the file itself: its setEOF does
  // first.  That length change asks for the end once more where the file
  // has read buffers (the buffering layer's step of a length change), as
  // FMSetEOF does.
  const VMDWord end = pos + count;
  VMDWord length;
  installedLength(spec, length);  // a failure reads as 0, as FMGetEOF gives it
  if (length < end) {
    if (bufHasReadBuffers(spec)) installedLength(spec, length);
    if (VMError status = dispatch(kOpSetEOF, spec, end)) return status;
    spec->curPos = end;
  }
  VMError status = dispatch(kOpWrite, spec, pos, count, const_cast<void *>(src));
  if (status == VME_OK) spec->curPos = end;
  return status;
}

// The buffering layer's fill: as far as the file system's end goes (its
// getEOF asked first), in one read of its own.
VMError installedReadUpTo(FileSpec *spec, VMDWord pos, VMDWord count, void *dst, VMDWord *got) {
  VMDWord length;
  installedLength(spec, length);       // a failure reads as 0: the read then fails
  const VMDWord toEnd = length - pos;  // huge when pos is past the end
  *got = toEnd < count ? toEnd : count;
  return installedRead(spec, pos, *got, dst);
}

bool noSpans(const FileSpec *) { return false; }

// An installed file system's files change only through the library.
bool onlyTheLibraryWrites(const FileSpec *) { return false; }

// Its length is its getEOF's answer, asked each time.
bool askedEachTime(const FileSpec *) { return false; }

VMError installedSetLength(FileSpec *spec, VMDWord newLength, Growth) {
  return dispatch(kOpSetEOF, spec, newLength);
}

VMError installedFlush(FileSpec *spec) { return dispatch(kOpFlush, spec); }

// ---- 2. Files by name ---------------------------------------------------------------

void installedRemove(FileSpec *spec) { dispatch(kOpRemove, spec); }

// The file system's own sameFile; 0 when it has none.
VMBool installedSameFile(FileSpec *a, FileSpec *b) {
  auto same = reinterpret_cast<VMBool(QELVMCALLBACK *)(FileSpec *, FileSpec *)>(
      procOf(a->fsId, kSlotSameFile));
  return same ? same(a, b) : 0;
}

// Installed file systems have no file times of their own.
VMError noTime(FileSpec *, DosDateTime *) { return VME_OK; }
VMError noSetTime(FileSpec *, DosDateTime) { return VME_OK; }

// The file system keeps its names in 32 bytes; only the record changes
// (`to` too when its name is longer).
VMError installedRename(FileSpec *from, FileSpec *to) {
  if (boundedLength(to->name, FS_NAME_ROOM) >= FS_NAME_ROOM) to->name[FS_NAME_ROOM - 1] = 0;
  copyName(from->name, to->name, FS_NAME_ROOM);
  if (from->name[0] != 0) from->flags &= ~FSF_TEMP;
  return VME_OK;
}

// For such file systems the physical size is the logical length: a closed
// file is opened (mode 0) and closed again, an open one keeps its position.
VMDWord installedPhysicalSize(FileSpec *spec) {
  bool wasOpen = (spec->flags & FSF_OPEN) != 0;
  if (!wasOpen && dispatch(kOpOpen, spec, FM_MODE_READ) != VME_OK) return 0;
  VMDWord pos = spec->curPos;
  VMDWord length;
  installedLength(spec, length);
  if (wasOpen) {
    // Back to pos as FMSeek puts it back: where the file still reaches.
    VMDWord now;
    if (installedLength(spec, now) == VME_OK && pos <= now) spec->curPos = pos;
  } else {
    dispatch(kOpClose, spec);
  }
  return length;
}

// An installed file system's source is looked for by its open.
bool alwaysPresent(FileSpec *) { return true; }

// A copy of a file without times of its own carries the current time.
VMError currentTime(FileSpec *, DosDateTime *stamp) {
  fmSysTime(stamp);
  return VME_OK;
}

// ---- 3. FS_STORAGE: times and renames on disk ---------------------------------------

// The compound file's own time, by its name (as a native file's without a
// handle).
VMError storageTime(FileSpec *spec, DosDateTime *out) { return diskTime(spec, false, out); }

// VME_OK when the storage service set the time, else VME_FAILED.
VMError storageSetTime(FileSpec *spec, DosDateTime value) {
  os::FileTime utc;
  if (dosDateTimeToUniversal(value, &utc) || !nameTerminated(*spec)) return VME_FAILED;
  return os::setStorageTime(spec->name, utc) ? VME_OK : VME_FAILED;
}

// The compound file moves on disk; an open one is closed for the move and
// opened again afterwards by the caller (renameReopens).
VMError storageRename(FileSpec *from, FileSpec *to) { return moveOnDisk(from, to); }

}  // namespace

// ---- 4. The kinds ---------------------------------------------------------------------

namespace {

constexpr FileKind kInstalled = {
    .open = installedOpen,
    .close = installedClose,
    .commit = nothingToDo,
    .hold = nothingToDo,
    .release = nothingToRelease,
    .read = installedRead,
    .write = installedWrite,
    .readUpTo = installedReadUpTo,
    .spans = noSpans,
    .othersMayWrite = onlyTheLibraryWrites,
    .lengthKnown = askedEachTime,
    .length = installedLength,
    .setLength = installedSetLength,
    .flush = installedFlush,
    .remove = installedRemove,
    .sameFile = installedSameFile,
    .time = noTime,
    .setTime = noSetTime,
    .setTimeOpens = false,
    .rename = installedRename,
    .renameReopens = false,
    .physicalSize = installedPhysicalSize,
    .present = alwaysPresent,
    .copyStamp = currentTime,
};

// FS_STORAGE: an installed file system whose times and renames are the
// disk's.
constexpr FileKind withDiskTimesAndRenames(FileKind kind) {
  kind.time = storageTime;
  kind.setTime = storageSetTime;
  kind.rename = storageRename;
  kind.renameReopens = true;
  return kind;
}

}  // namespace

// Tables made at compile time, as kNativeFiles is.
constinit const FileKind kInstalledFiles = kInstalled;
constinit const FileKind kStorageFiles = withDiskTimesAndRenames(kInstalled);

}  // namespace qelvm::fm
