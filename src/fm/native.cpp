// Native files: open and create (temporary files included), close, the
// write-access check, and the handle services of the detached mode.  All
// state lives in the FileSpec; osHandle 0 means no handle is held.
//
//   1. Platform calls on a FileSpec's name, positioning, temporary
//      files
//   2. Giving up and taking back the handle
//   3. The native open
//   4. FMOpenCreate, FMOpen, FMClose
//   5. FMCheckAccess
#include "fm/native.h"

#include <string.h>

#include "fm/buffer.h"
#include "fm/registry.h"
#include "fm/times.h"
#include "frame/status_core.h"
#include "util/path_core.h"

namespace qelvm::fm {

// ---- 1. Platform calls on a FileSpec's name, positioning, temporary files

namespace {

void holdHandle(FileSpec *spec, os::FileHandle file) { spec->osHandle = file; }

// The sharing a native file's flags ask for: others may always read, and
// write too when it was opened in mode 300.
os::Sharing sharingOf(const FileSpec *spec) {
  return (spec->flags & FSF_SHAREWRITE) ? os::Sharing::kReadWrite : os::Sharing::kRead;
}

VMError nameTooLong() { return statusFromOsError(os::kErrorFilenameExcedRange); }

}  // namespace

VMError openByName(const FileSpec *spec, os::Access access, os::Sharing sharing,
                   os::Disposition disposition, os::FileHandle *file) {
  *file = 0;
  if (!nameTerminated(*spec)) return nameTooLong();
  return os::openFile(spec->name, access, sharing, disposition, file);
}

VMError findByName(const FileSpec *spec, FileFacts *entry) {
  if (!nameTerminated(*spec)) return nameTooLong();
  return os::findFirst(spec->name, entry);
}

VMError seekTo(os::FileHandle file, VMDWord pos) {
  // The distance is signed: a position at or above 2^31 is a negative seek,
  // which the platform refuses.
  VMDWord landed = 0;
  if (VMError status = os::seek(file, pos, &landed)) return status;
  return landed == pos ? 0 : VME_TRANSFER;
}

VMError tooLongStatus() { return statusFromOsError(os::kErrorNegativeSeek); }

namespace {

// The short open: attribute access only, which sharing never refuses,
// shared for everything.  A directory is refused.
VMError openForAttributes(const char *name, os::FileHandle *file) {
  return os::openFile(name, os::Access::kAttributes, os::Sharing::kAll, os::Disposition::kExisting, file);
}

}  // namespace

VMError factsOf(const FileSpec *spec, FileFacts &facts) {
  if (spec->fsId == FS_NATIVE && spec->osHandle && os::factsOf(spec->osHandle, &facts) == 0) return 0;
  if (nameTerminated(*spec) && !strpbrk(spec->name, "*?")) {
    os::FileHandle file;
    if (openForAttributes(spec->name, &file) == 0) {
      const bool had = os::factsOf(file, &facts) == 0;
      os::closeFile(file);
      if (had) return 0;
    }
  }
  return findByName(spec, &facts);
}

bool identityOf(const char *name, FileIdentity &identity) {
  os::FileHandle file;
  if (openForAttributes(name, &file)) return false;
  const bool had = os::identityOf(file, &identity) == 0;
  os::closeFile(file);
  return had && identity.index != 0;
}

bool makeTempFileIn(const char *dir, VMDWord tag, char *made) {
  // The tag's bytes up to the first zero; the platform uses at most three.
  char prefix[sizeof tag + 1] = {};
  memcpy(prefix, &tag, sizeof tag);
  if (!os::tempFileName(dir, prefix, made)) return false;
  // On a volume out of free directory entries the platform can give a
  // number although it made no file: the name counts only when its file
  // is there.
  VMDWord attributes;
  return os::attributesOf(made, &attributes) == 0 && !(attributes & os::kAttributeDirectory);
}

// ---- 2. Giving up and taking back the handle ---------------------------------

void releaseHandle(FileSpec *spec) {
  if (!spec->osHandle) return;
  os::closeFile(spec->osHandle);
  spec->osHandle = 0;
  // Taken after the library's own writes, and after the close (which can
  // still move the time), so only another program's later change can make
  // the file newer than this stamp.
  if (spec->flags & FSF_DETACHED) {
    FileFacts facts;
    spec->savedStamp = factsOf(spec, facts) == 0 ? releaseStamp(spec, facts.lastWrite) : 0;
  }
}

VMError acquireHandle(FileSpec *spec) {
  const os::Access access = (spec->flags & FSF_WRITE) ? os::Access::kReadWrite : os::Access::kRead;
  os::FileHandle file;
  if (VMError status = openByName(spec, access, sharingOf(spec), os::Disposition::kExisting, &file)) {
    spec->flags &= ~FSF_OPEN;
    return status;
  }
  holdHandle(spec, file);

  VMError status = seekTo(file, spec->curPos);
  if (status == 0 && (spec->flags & FSF_DETACHED)) {
    FileFacts now;
    status = factsOf(spec, now);
    if (status == 0) status = changeSince(spec, now.lastWrite);
  }
  if (status) {
    os::closeFile(file);
    spec->osHandle = 0;
    spec->flags &= ~FSF_OPEN;
  }
  return status;
}

// ---- 3. The native open -----------------------------------------------------

namespace {

bool writeMode(VMDWord mode) { return mode == FM_MODE_WRITE || mode == FM_MODE_SHAREWRITE; }

// Makes a new, empty file with a unique name in the temporary directory,
// named after the prefix in tag, and gives its path through path (260
// bytes).  0 or VME_TEMP.
VMError makeTempFile(VMDWord tag, char *path) {
  char dir[kPathRoom];
  return os::tempDirectory(dir) && makeTempFileIn(dir, tag, path) ? 0 : VME_TEMP;
}

// Opens (create false) or creates (create true, as mode 1) the file by
// name; an unnamed FileSpec gets a temporary file when created.
VMError nativeOpen(FileSpec *spec, bool create, VMDWord mode) {
  if (!spec->name[0]) spec->flags |= FSF_TEMP;
  bool temp = create && (spec->flags & FSF_TEMP);
  bool forWrite = create || writeMode(mode);

  // The temporary file's path reaches name only once it is open, so a
  // failed open leaves name as it was and no stray file behind.
  FileSpec target = *spec;
  if (temp) {
    VMError status = makeTempFile(spec->tag, target.name);
    if (status) return status;
  }
  os::FileHandle file;
  if (openByName(&target, forWrite ? os::Access::kReadWrite : os::Access::kRead,
                 mode == FM_MODE_SHAREWRITE ? os::Sharing::kReadWrite : os::Sharing::kRead,
                 create ? os::Disposition::kCreateAlways : os::Disposition::kExisting, &file)) {
    if (temp) os::deleteFile(target.name);
    return temp ? VME_TEMP : create ? VME_CREATE : VME_OPEN;
  }
  if (temp) memcpy(spec->name, target.name, sizeof spec->name);

  VMByte flags = spec->flags & ~(FSF_TEMP | FSF_WRITE | FSF_SHAREWRITE | FSF_DETACHED);
  if (temp) flags |= FSF_TEMP;
  if (forWrite) flags |= FSF_WRITE;
  if (mode == FM_MODE_SHAREWRITE) flags |= FSF_SHAREWRITE;
  spec->flags = flags | FSF_OPEN;
  holdHandle(spec, file);
  spec->curPos = 0;

  if (forWrite) {
    VMError status = FMCheckAccess(spec);
    if (status) {
      FMClose(spec);
      return status;
    }
  }
  return 0;
}

}  // namespace
}  // namespace qelvm::fm

using namespace qelvm;
using namespace qelvm::fm;

// ---- 4. FMOpenCreate, FMOpen, FMClose ---------------------------------------

namespace {

// The open of either kind, with the file's buffering block made (from its
// file system's defaults) before the file system opens it, and released
// again when the open fails, so that no block stays on a closed file.
// Buffering itself never makes an open fail.
VMError openBuffered(FileSpec *spec, bool create, VMDWord mode) {
  FMBufOnOpen(spec);
  VMError status = spec->fsId != FS_NATIVE
                       ? dispatch(create ? kOpOpenCreate : kOpOpen, spec, mode)
                       : nativeOpen(spec, create, mode);
  if (status) FMBufOnClose(spec);
  return status;
}

}  // namespace

/* ===== FMOpenCreate (QELVM32.@12) ===== */
// 0, VME_NOSPEC, VME_TEMP, VME_CREATE, the write-access check's status, or
// the dispatcher's (installed file systems).
extern "C" VMError QELVMAPI FMOpenCreate(FileSpec *spec) {
  if (!spec) return VME_NOSPEC;
  spec->curPos = 0;
  spec->flags &= ~FSF_OPEN;
  return openBuffered(spec, true, FM_MODE_WRITE);
}

/* ===== FMOpen (QELVM32.@13) ===== */
// 0, VME_NOSPEC, VME_OPEN, the write-access check's status (modes 1 and
// 300), or the dispatcher's (installed file systems).
extern "C" VMError QELVMAPI FMOpen(FileSpec *spec, VMDWord mode) {
  if (!spec) return VME_NOSPEC;
  spec->curPos = 0;
  spec->flags &= ~FSF_OPEN;
  return openBuffered(spec, false, mode);
}

/* ===== FMClose (QELVM32.@6) ===== */
extern "C" void QELVMAPI FMClose(FileSpec *spec) {
  if (!spec) return;
  // Pending data out, buffers freed, block released.  Also for a file that
  // already counts as closed because its handle could not be taken back:
  // its block would otherwise stay allocated (and its number taken) for
  // good.  Its pending data are not written then (there is no open file).
  if (spec->bufSlot) FMBufOnClose(spec);
  if (spec->flags & FSF_OPEN) {
    if (spec->fsId == FS_NATIVE) {
      releaseHandle(spec);
    } else {
      dispatch(kOpClose, spec);
    }
  }
  spec->flags &= ~(FSF_MARK | FSF_OPEN);
}

// ---- 5. FMCheckAccess -------------------------------------------------------

namespace {

// The check proper: commit by re-stamping, close, reopen at curPos.
VMError commitAndReopen(FileSpec *spec) {
  if (spec->fsId != FS_NATIVE || !(spec->flags & FSF_WRITE) || !spec->osHandle) return 0;

  // Setting the last-write time it already has makes the platform commit
  // the file; the stamp keeps the packed form's two-second granularity.
  DosDateTime stamp;
  VMError status = FMTime(spec, &stamp);
  if (status) return status;
  os::FileTime utc;
  status = dosDateTimeToUniversal(stamp, &utc);
  if (status == 0) status = os::setLastWrite(spec->osHandle, utc);
  if (status) return status;

  // No critical-error boxes while the file is closed and reopened; the
  // host's own error mode comes back afterwards.
  const unsigned savedMode = os::quietErrorMode();
  if (os::closeFile(spec->osHandle)) {
    spec->osHandle = 0;
    spec->flags &= ~FSF_OPEN;
    status = VME_ACCESS;
  } else if (spec->flags & FSF_OPEN) {
    os::FileHandle file;
    status = openByName(spec, os::Access::kReadWrite, sharingOf(spec), os::Disposition::kExisting, &file);
    if (status) {
      spec->osHandle = 0;
      spec->flags &= ~FSF_OPEN;
    } else {
      holdHandle(spec, file);
      status = seekTo(file, spec->curPos);
      if (status) {
        os::closeFile(file);
        spec->osHandle = 0;
      }
    }
  } else {
    spec->osHandle = 0;
  }
  os::restoreErrorMode(savedMode);
  return status;
}

}  // namespace

/* ===== FMCheckAccess (QELVM32.@141) ===== */
// Commits a native file open for writing to disk and opens it again at the
// same position.  0 (also when there is nothing to check), VME_NOSPEC,
// FMTime's status, the mapped error of re-stamping or reopening, or
// VME_ACCESS when the handle cannot be closed.  Pending buffered data go
// out first (read buffers are dropped); their failed write-out is the
// result, although the check still runs.
extern "C" VMError QELVMAPI FMCheckAccess(FileSpec *spec) {
  if (!spec) return VME_NOSPEC;
  const VMError synced = spec->bufSlot ? FMBufSync(spec, kBufSyncWrite | kBufSyncDropReads) : 0;
  const VMError status = commitAndReopen(spec);
  return synced ? synced : status;
}
