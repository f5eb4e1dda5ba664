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
#include "frame/oserror.h"
#include "frame/status_core.h"
#include "util/path_core.h"

namespace qelvm::fm {

// ---- 1. Platform calls on a FileSpec's name, positioning, temporary files

namespace {

void holdHandle(FileSpec *spec, HANDLE file) {
  spec->osHandle = static_cast<VMDWord>(reinterpret_cast<ULONG_PTR>(file));
}

// The sharing a native file's flags ask for: others may always read, and
// write too when it was opened in mode 300.
DWORD sharingOf(const FileSpec *spec) {
  return (spec->flags & FSF_SHAREWRITE) ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
}

}  // namespace

HANDLE openByName(const FileSpec *spec, DWORD access, DWORD share, DWORD disposition) {
  if (!nameTerminated(*spec)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileA(spec->name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE findByName(const FileSpec *spec, WIN32_FIND_DATAA *entry) {
  if (!nameTerminated(*spec)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  return FindFirstFileA(spec->name, entry);
}

VMError seekTo(HANDLE file, VMDWord pos) {
  // The distance is signed: a position at or above 2^31 is a negative seek,
  // which the platform refuses.  0xFFFFFFFF is a failure only when the last
  // error says so.
  SetLastError(NO_ERROR);
  DWORD landed = SetFilePointer(file, static_cast<LONG>(pos), nullptr, FILE_BEGIN);
  if (landed == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return mapOsError();
  return landed == pos ? 0 : VME_TRANSFER;
}

VMError tooLongStatus() { return statusFromOsError(ERROR_NEGATIVE_SEEK); }

namespace {

// Two cheap queries of the handle (the one query that also gives the
// identity asks the volume as well, which costs far more on some
// platforms).
bool factsOfHandle(HANDLE file, FileFacts &facts) {
  DWORD high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
  facts.length = (unsigned long long)high << 32 | low;
  return GetFileTime(file, nullptr, nullptr, &facts.lastWrite) != FALSE;
}

// The short open: attribute access only, which sharing never refuses,
// shared for everything.  A directory is refused (it would need backup
// semantics).
HANDLE openForAttributes(const char *name) {
  return CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool factsOf(const FileSpec *spec, FileFacts &facts) {
  if (spec->fsId == FS_NATIVE && spec->osHandle && factsOfHandle(handleOf(spec), facts)) return true;
  if (nameTerminated(*spec) && !strpbrk(spec->name, "*?")) {
    HANDLE file = openForAttributes(spec->name);
    if (file != INVALID_HANDLE_VALUE) {
      const bool had = factsOfHandle(file, facts);
      CloseHandle(file);
      if (had) return true;
    }
  }
  WIN32_FIND_DATAA entry;
  HANDLE find = findByName(spec, &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  facts.lastWrite = entry.ftLastWriteTime;
  facts.length = (unsigned long long)entry.nFileSizeHigh << 32 | entry.nFileSizeLow;
  return true;
}

bool identityOf(const char *name, FileIdentity &identity) {
  HANDLE file = openForAttributes(name);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool had = GetFileInformationByHandle(file, &info) != FALSE;
  CloseHandle(file);
  if (!had) return false;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (unsigned long long)info.nFileIndexHigh << 32 | info.nFileIndexLow;
  return identity.index != 0;
}

bool tempDirectory(char *dir) {
  DWORD n = GetTempPathA(MAX_PATH, dir);
  return n != 0 && n < MAX_PATH;
}

bool makeTempFileIn(const char *dir, VMDWord tag, char *made) {
  // The tag's bytes up to the first zero; the platform uses at most three.
  char prefix[sizeof tag + 1] = {};
  memcpy(prefix, &tag, sizeof tag);
  if (GetTempFileNameA(dir, prefix, 0, made) == 0) return false;
  // On a volume out of free directory entries the platform can give a
  // number although it made no file: the name counts only when its file
  // is there.
  DWORD attributes = GetFileAttributesA(made);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// ---- 2. Giving up and taking back the handle ---------------------------------

void releaseHandle(FileSpec *spec) {
  if (!spec->osHandle) return;
  CloseHandle(handleOf(spec));
  spec->osHandle = 0;
  // Taken after the library's own writes, and after the close (which can
  // still move the time), so only another program's later change can make
  // the file newer than this stamp.
  if (spec->flags & FSF_DETACHED) {
    FileFacts facts;
    spec->savedStamp = factsOf(spec, facts) ? releaseStamp(spec, facts.lastWrite) : 0;
  }
}

VMError acquireHandle(FileSpec *spec) {
  DWORD access = (spec->flags & FSF_WRITE) ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  HANDLE file = openByName(spec, access, sharingOf(spec), OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    spec->flags &= ~FSF_OPEN;
    return mapOsError();
  }
  holdHandle(spec, file);

  VMError status = seekTo(file, spec->curPos);
  if (status == 0 && (spec->flags & FSF_DETACHED)) {
    FileFacts now;
    status = factsOf(spec, now) ? changeSince(spec, now.lastWrite) : mapOsError();
  }
  if (status) {
    CloseHandle(file);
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
  char dir[MAX_PATH];
  return tempDirectory(dir) && makeTempFileIn(dir, tag, path) ? 0 : VME_TEMP;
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
  HANDLE file = openByName(&target, forWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                           mode == FM_MODE_SHAREWRITE ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ,
                           create ? CREATE_ALWAYS : OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    if (temp) DeleteFileA(target.name);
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
  FILETIME utc;
  if (!dosDateTimeToUniversal(stamp, &utc) || !SetFileTime(handleOf(spec), nullptr, nullptr, &utc)) {
    return mapOsError();
  }

  // No critical-error boxes while the file is closed and reopened; the
  // host's own error mode comes back afterwards.
  UINT savedMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  if (!CloseHandle(handleOf(spec))) {
    spec->osHandle = 0;
    spec->flags &= ~FSF_OPEN;
    status = VME_ACCESS;
  } else if (spec->flags & FSF_OPEN) {
    HANDLE file = openByName(spec, GENERIC_READ | GENERIC_WRITE, sharingOf(spec), OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
      status = mapOsError();
      spec->osHandle = 0;
      spec->flags &= ~FSF_OPEN;
    } else {
      holdHandle(spec, file);
      status = seekTo(file, spec->curPos);
      if (status) {
        CloseHandle(file);
        spec->osHandle = 0;
      }
    }
  } else {
    spec->osHandle = 0;
  }
  SetErrorMode(savedMode);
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
