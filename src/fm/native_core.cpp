// Native files: everything the file manager does to a file of fsId 0, as
// the slots of kNativeFiles (kind_core.h), over the platform room.  All
// state lives in the FileSpec; osHandle 0 means no handle is held.
//
//   1. A FileSpec's name and the platform
//   2. Giving up and taking back the handle
//   3. Opening, and the write-access check's commit
//   4. Transfers, length, flush
//   5. By name: remove, same file, times, rename, physical size
//   6. The kind
#include "fm/native_core.h"

#include <cstring>

#include "fm/kind_core.h"
#include "fm/open_core.h"
#include "fm/queries_core.h"
#include "fm/times_core.h"
#include "fm/transfer_core.h"
#include "fm/wholefile_core.h"
#include "frame/status_core.h"
#include "util/path_core.h"

namespace qelvm::fm {

// ---- 1. A FileSpec's name and the platform -------------------------------------

namespace {

// What fills the name of a path that does not fit: a character no Windows
// file name may hold and no wildcard, so that a host that reads the field
// (or cuts and terminates it itself) finds no file by it either.
constexpr char kNoName = '|';

VMError nameTooLong() { return statusFromOsError(os::kErrorFilenameExcedRange); }

// The status of a position the platform cannot reach: a native length at
// or beyond kNativeLimit.
VMError tooLongStatus() { return statusFromOsError(os::kErrorNegativeSeek); }

// The sharing a native file's flags ask for: others may always read, and
// write too when it was opened in mode 300.
os::Sharing sharingOf(const FileSpec *spec) {
  return (spec->flags & FSF_SHAREWRITE) ? os::Sharing::kReadWrite : os::Sharing::kRead;
}

// The platform's open on a native FileSpec's name (a name without its
// terminator fails as an over-long path does).
VMError openByName(const FileSpec *spec, os::Access access, os::Sharing sharing,
                   os::Disposition disposition, os::FileHandle *file) {
  *file = 0;
  if (!nameTerminated(*spec)) return nameTooLong();
  return os::openFile(spec->name, access, sharing, disposition, file);
}

// The open of a file the record holds open without a handle (a take-back,
// the write-access check's reopen).  Antivirus scanners, indexers and sync
// clients open a file right after another program closes it, and can
// refuse it for that moment (a sharing or lock violation): such a refusal
// is tried again, QELVM_REOPEN_TRIES times in all, QELVM_REOPEN_PAUSE_MS
// apart (qelvm32.h states the bound).  Any other failure ends it at once.
VMError reopenByName(const FileSpec *spec, os::Access access, os::FileHandle *file) {
  for (int tries = 1;; ++tries) {
    const VMError status =
        openByName(spec, access, sharingOf(spec), os::Disposition::kExisting, file);
    const bool busy = status == os::kErrorSharingViolation || status == os::kErrorLockViolation;
    if (!busy || tries == QELVM_REOPEN_TRIES) return status;
    os::pause(QELVM_REOPEN_PAUSE_MS);
  }
}

// Moves the file pointer to pos from the start: VME_OK, the mapped error
// (also for pos at or above 2^31, which the platform's signed distance
// cannot reach), or VME_TRANSFER when the pointer lands elsewhere.
VMError seekTo(os::FileHandle file, VMDWord pos) {
  VMDWord landed = 0;
  if (VMError status = os::seek(file, pos, &landed)) return status;
  return landed == pos ? VME_OK : VME_TRANSFER;
}

// The short open: attribute access only, which sharing never refuses,
// shared for everything.  A directory is refused.
VMError openForAttributes(const char *name, os::FileHandle *file) {
  return os::openFile(name, os::Access::kAttributes, os::Sharing::kAll, os::Disposition::kExisting,
                      file);
}

}  // namespace

void fmWInitFS(FileSpec *spec, const char *path, VMDWord tag) {
  std::memset(spec, 0, sizeof *spec);
  spec->tag = tag;
  if (!path || path[0] == 0) {
    spec->flags = FSF_TEMP;
    return;
  }
  if (path[1] == ':' && path[2] == 0) {
    spec->name[0] = path[0];
    spec->name[1] = ':';
    spec->flags = FSF_TEMP;
    return;
  }
  // A full form that does not fit fills name with kNoName: a field without
  // a terminator names no file, so every later open, create or copy of the
  // record fails with its status.  Left empty, the name would make the
  // next create a temporary file instead.
  if (!os::fullPath(path, spec->name)) std::memset(spec->name, kNoName, sizeof spec->name);
}

VMError findByName(const FileSpec *spec, FileFacts *entry) {
  if (!nameTerminated(*spec)) return nameTooLong();
  return os::findFirst(spec->name, entry);
}

VMError factsByName(const FileSpec *spec, FileFacts &facts) {
  if (nameTerminated(*spec) && !std::strpbrk(spec->name, "*?")) {
    os::FileHandle file;
    if (openForAttributes(spec->name, &file) == VME_OK) {
      const bool had = os::factsOf(file, &facts) == VME_OK;
      os::closeFile(file);
      if (had) return VME_OK;
    }
  }
  return findByName(spec, &facts);
}

VMError factsOf(const FileSpec *spec, FileFacts &facts) {
  if (spec->osHandle && os::factsOf(spec->osHandle, &facts) == VME_OK) return VME_OK;
  return factsByName(spec, facts);
}

bool identityOf(const char *name, FileIdentity &identity) {
  os::FileHandle file;
  if (openForAttributes(name, &file)) return false;
  const bool had = os::identityOf(file, &identity) == VME_OK;
  os::closeFile(file);
  return had && identity.index != 0;
}

bool makeTempFileIn(const char *dir, VMDWord tag, char *made) {
  // The tag's bytes up to the first zero; the platform uses at most three.
  char prefix[sizeof tag + 1] = {};
  std::memcpy(prefix, &tag, sizeof tag);
  if (!os::tempFileName(dir, prefix, made)) return false;
  // On a volume out of free directory entries the platform can give a
  // number although it made no file: the name counts only when its file
  // is there.
  VMDWord attributes;
  return os::attributesOf(made, &attributes) == VME_OK && !(attributes & os::kAttributeDirectory);
}

// ---- 2. Giving up and taking back the handle ---------------------------------------

void releaseHandle(FileSpec *spec) {
  if (!spec->osHandle) return;
  os::closeFile(spec->osHandle);
  spec->osHandle = 0;
  // Taken after the library's own writes, and after the close (which can
  // still move the time), so only another program's later change can make
  // the file newer than this stamp.
  if (spec->flags & FSF_DETACHED) {
    FileFacts facts;
    spec->savedStamp = factsOf(spec, facts) == VME_OK ? releaseStamp(spec, facts) : 0;
  }
}

VMError acquireHandle(FileSpec *spec) {
  const os::Access access = (spec->flags & FSF_WRITE) ? os::Access::kReadWrite : os::Access::kRead;
  // A file that counts as open is taken back; a closed one (a length asked
  // of a FileSpec that is not open) is only opened.
  os::FileHandle file;
  if (VMError status = (spec->flags & FSF_OPEN) ? reopenByName(spec, access, &file)
                                                : openByName(spec, access, sharingOf(spec),
                                                             os::Disposition::kExisting, &file)) {
    spec->flags &= ~FSF_OPEN;
    return status;
  }
  spec->osHandle = file;

  VMError status = seekTo(file, spec->curPos);
  if (status == VME_OK && (spec->flags & FSF_DETACHED)) {
    FileFacts now;
    status = factsOf(spec, now);
    if (status == VME_OK) status = changeSince(spec, now);
  }
  if (status) {
    os::closeFile(file);
    spec->osHandle = 0;
    spec->flags &= ~FSF_OPEN;
  }
  return status;
}

VMError diskTime(FileSpec *spec, bool byHandle, DosDateTime *out) {
  if (!spec->name[0]) return os::kErrorFileNotFound;
  FileFacts facts;
  if (VMError status = byHandle ? factsOf(spec, facts) : factsByName(spec, facts)) return status;
  return localStamp(facts.lastWrite, *out);
}

namespace {

// The handle for one operation: taken back by name when none is held.
// VME_OK or acquireHandle's status.
VMError holdNative(FileSpec *spec) { return spec->osHandle ? VME_OK : acquireHandle(spec); }

// A detached file gives its handle up at the end of every operation.
void endNative(FileSpec *spec) {
  if (spec->flags & FSF_DETACHED) releaseHandle(spec);
}

// ---- 3. Opening, and the write-access check's commit ----------------------------------

bool writeMode(VMDWord mode) { return mode == FM_MODE_WRITE || mode == FM_MODE_SHAREWRITE; }

// Makes a new, empty file with a unique name in the temporary directory,
// named after the prefix in tag, and gives its path through path (260
// bytes).  VME_OK or VME_TEMP.
VMError makeTempFile(VMDWord tag, char *path) {
  char dir[kPathRoom];
  return os::tempDirectory(dir) && makeTempFileIn(dir, tag, path) ? VME_OK : VME_TEMP;
}

// An unnamed FileSpec gets a temporary file when created.  VME_OK,
// VME_TEMP, VME_CREATE, VME_OPEN or the write-access check's status.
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
  if (temp) std::memcpy(spec->name, target.name, sizeof spec->name);

  VMByte flags = spec->flags & ~(FSF_TEMP | FSF_WRITE | FSF_SHAREWRITE | FSF_DETACHED);
  if (temp) flags |= FSF_TEMP;
  if (forWrite) flags |= FSF_WRITE;
  if (mode == FM_MODE_SHAREWRITE) flags |= FSF_SHAREWRITE;
  spec->flags = flags | FSF_OPEN;
  spec->osHandle = file;
  spec->curPos = 0;

  if (forWrite) {
    VMError status = fmCheckAccess(spec);
    if (status) {
      fmClose(spec);
      return status;
    }
  }
  return VME_OK;
}

// The check proper: commit by re-stamping, close, reopen at curPos.
VMError commitAndReopen(FileSpec *spec) {
  if (!(spec->flags & FSF_WRITE) || !spec->osHandle) return VME_OK;

  // Setting the last-write time it already has makes the platform commit
  // the file; the stamp keeps the packed form's two-second granularity.
  DosDateTime stamp;
  VMError status = fmTime(spec, &stamp);
  if (status) return status;
  os::FileTime utc;
  status = dosDateTimeToUniversal(stamp, &utc);
  if (status == VME_OK) status = os::setLastWrite(spec->osHandle, utc);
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
    status = reopenByName(spec, os::Access::kReadWrite, &file);
    if (status) {
      spec->osHandle = 0;
      spec->flags &= ~FSF_OPEN;
    } else {
      spec->osHandle = file;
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

// ---- 4. Transfers, length, flush ------------------------------------------------------

VMError nativeRead(FileSpec *spec, VMDWord pos, VMDWord count, void *buffer) {
  VMError status = holdNative(spec);
  if (status) return status;
  VMDWord got = 0;
  status = seekTo(spec->osHandle, pos);
  if (status == VME_OK) status = os::read(spec->osHandle, buffer, count, &got);
  if (status == VME_OK) {
    // Short reads keep what they delivered and report it; a read of
    // nothing (also of 0 bytes) is a failure and leaves curPos.
    status = got != 0 && got == count ? VME_OK : VME_TRANSFER;
    if (got) spec->curPos = pos + got;
  }
  endNative(spec);
  return status;
}

VMError nativeWrite(FileSpec *spec, VMDWord pos, VMDWord count, const void *buffer) {
  VMError status = holdNative(spec);
  if (status) return status;
  status = seekTo(spec->osHandle, pos);
  if (status == VME_OK) {
    // A write that the platform reports done but short (some pass a short
    // write of the file system underneath through, e.g. as a disk fills)
    // is continued: only a failure or a write of nothing ends it, so a full
    // disk reports VME_DISKFULL instead of a short transfer.  Each round moves at
    // least one byte.
    const char *bytes = static_cast<const char *>(buffer);
    VMDWord total = 0;
    while (total < count) {
      VMDWord put = 0;
      status = os::write(spec->osHandle, bytes + total, count - total, &put);
      if (status || put == 0) break;  // a full disk gives VME_DISKFULL
      total += put;
    }
    if (status == VME_OK) {
      status = total == count ? VME_OK : VME_TRANSFER;
      spec->curPos = pos + total;
    }
  }
  endNative(spec);
  return status;
}

bool nativeSpans(const FileSpec *spec) { return !(spec->flags & FSF_DETACHED); }

bool nativeOthersMayWrite(const FileSpec *spec) {
  return (spec->flags & (FSF_SHAREWRITE | FSF_DETACHED)) != 0;
}

VMError nativeLength(FileSpec *spec, VMDWord &length) {
  length = 0;
  // A closed or detached file holds the handle only for the query.
  if (VMError taken = holdNative(spec)) return taken;
  // All 64 bits of it: a file beyond the native limit has no length here
  // (its status), never the length of its low bits.
  unsigned long long end = 0;
  VMError status = os::seekEnd(spec->osHandle, &end);
  if (status == VME_OK && end >= kNativeLimit) {
    status = tooLongStatus();
  } else if (status == VME_OK) {
    length = static_cast<VMDWord>(end);
  }
  if (!(spec->flags & FSF_OPEN) || (spec->flags & FSF_DETACHED)) releaseHandle(spec);
  spec->curPos = length;
  return status;
}

VMError nativeSetLength(FileSpec *spec, VMDWord newLength, Growth growth) {
  // Acting on a length that could not be had would cut or fill the file
  // in the wrong place (a failed query reads as 0).
  VMDWord current;
  VMError status = fileLength(spec, current);
  if (status) return status;
  if (current > newLength || (current < newLength && growth == Growth::kReserve)) {
    // Reserving writes nothing: a write beyond what was written makes NTFS
    // write zeros over the gap first, so a caller that writes every byte
    // of the new length anyway (the copy) reserves, or its file would be
    // written twice.  A full disk still shows at once.
    status = holdNative(spec);
    if (status) return status;
    status = seekTo(spec->osHandle, newLength);
    if (status == VME_OK) status = os::setEnd(spec->osHandle);
    endNative(spec);
  } else if (current < newLength) {
    static const char kFill = ' ';
    status = writeCore(spec, newLength - 1, 1, &kFill, false);
  }
  return status;
}

// Commits what the platform holds by closing the handle; an attached file
// then takes it back at curPos (its status is the result), a detached one
// stays without.
VMError nativeFlush(FileSpec *spec) {
  releaseHandle(spec);
  return (spec->flags & FSF_DETACHED) ? VME_OK : acquireHandle(spec);
}

// ---- 5. By name: remove, same file, times, rename, physical size ------------------------

void nativeRemove(FileSpec *spec) {
  if (nameTerminated(*spec)) os::deleteFile(spec->name);
}

VMBool nativeSameFile(FileSpec *a, FileSpec *b) {
  if (!nameTerminated(*a) || !nameTerminated(*b)) return 0;
  return sameNativeFile(a->name, b->name) ? 1 : 0;
}

// The file's own time (factsOf): its handle's, or a short open's; the
// directory search only for wildcards, directories and files the short
// open is refused for.
VMError nativeTime(FileSpec *spec, DosDateTime *out) { return diskTime(spec, true, out); }

// An open native file: VME_OK or VME_FAILED.  A detached file that holds no
// handle takes it back for the moment of the call.
VMError setOpenTime(FileSpec *spec, DosDateTime value) {
  os::FileTime utc;
  if (dosDateTimeToUniversal(value, &utc)) return VME_FAILED;
  bool borrowed = spec->osHandle == 0;
  if (borrowed) {
    VMError status = acquireHandle(spec);
    if (status) return status;
  }
  VMError status = os::setLastWrite(spec->osHandle, utc) ? VME_FAILED : VME_OK;
  if (borrowed && (spec->flags & FSF_DETACHED)) releaseHandle(spec);
  return status;
}

// A closed file is opened for writing for the moment of the call (fmOpen's
// status when it cannot be); the file keeps the open state it had.
VMError nativeSetTime(FileSpec *spec, DosDateTime value) {
  bool wasOpen = (spec->flags & FSF_OPEN) != 0;
  if (!wasOpen) {
    VMError status = fmOpen(spec, FM_MODE_WRITE);
    if (status) return status;
  }
  VMError status = setOpenTime(spec, value);
  if (!wasOpen) fmClose(spec);
  return status;
}

// The file moves on disk; an open file gives its handle up for the move
// and takes it back afterwards (under its new name when the move worked;
// the outcome of that is not reported).  `to` gives up what it holds too.
VMError nativeRename(FileSpec *from, FileSpec *to) {
  bool wasOpen = (from->flags & FSF_OPEN) != 0;
  if (wasOpen) releaseHandle(from);  // stays open without a handle
  kindOf(to).release(to);
  VMError status = moveOnDisk(from, to);
  if (wasOpen && from->osHandle == 0) acquireHandle(from);
  return status;
}

// The length rounded up to whole allocation units of the file's disk (0
// for a file of 2^31 bytes or more, beyond the native limit).
VMDWord nativePhysicalSize(FileSpec *spec) {
  char full[kPathRoom];
  if (!nameTerminated(*spec)) return 0;
  if (!os::fullPath(spec->name, full)) return 0;
  VMDWord sectorsPerCluster, bytesPerSector;
  if (!fmGetDiskFreeSpace(full, &sectorsPerCluster, &bytesPerSector, nullptr, nullptr)) return 0;
  unsigned long long unit = (unsigned long long)sectorsPerCluster * bytesPerSector;
  // The file's own length (factsOf), not its directory entry's, which
  // lags behind a file open elsewhere; all of it, so that a file beyond
  // the native limit gives 0 rather than the size of its low 32 bits.
  FileFacts facts;
  if (factsOf(spec, facts) || facts.length >= kNativeLimit) return 0;
  return unit > 0xFFFFFFFFull ? 0 : roundToUnits((VMDWord)facts.length, (VMDWord)unit);
}

bool nativePresent(FileSpec *spec) { return fmFileExists(spec, nullptr) != 0; }

}  // namespace

// ---- 6. The kind ------------------------------------------------------------------------

const FileKind kNativeFiles = {
    .open = nativeOpen,
    .close = releaseHandle,
    .commit = commitAndReopen,
    .hold = holdNative,
    .release = releaseHandle,
    .read = nativeRead,
    .write = nativeWrite,
    .spans = nativeSpans,
    .othersMayWrite = nativeOthersMayWrite,
    .length = nativeLength,
    .setLength = nativeSetLength,
    .flush = nativeFlush,
    .remove = nativeRemove,
    .sameFile = nativeSameFile,
    .time = nativeTime,
    .setTime = nativeSetTime,
    .rename = nativeRename,
    .physicalSize = nativePhysicalSize,
    .present = nativePresent,
    .copyStamp = fmTime,  // a copy carries the source's own stamp
};

}  // namespace qelvm::fm
