// Files on Windows.  Each function is the Windows form of its declaration
// in files.h, where its contract and what real Windows does where Wine
// differs are written; here, why the calls are made as they are.
//
//   1. Open files
//   2. Files by name
#include "os/files.h"

#include <windows.h>
#include <objbase.h>

#include "os/error.h"
#include "os/filetime.h"
#include "util/path_core.h"

namespace qelvm::os {

static_assert(kAttributeReadOnly == FILE_ATTRIBUTE_READONLY);
static_assert(kAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY);

namespace {

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(file)); }

}  // namespace

// ---- 1. Open files -------------------------------------------------------

VMError openFile(const char *name, Access access, Sharing sharing, Disposition disposition,
                 FileHandle *file) {
  *file = 0;
  const DWORD rights = access == Access::kAttributes  ? FILE_READ_ATTRIBUTES
                       : access == Access::kReadWrite ? GENERIC_READ | GENERIC_WRITE
                                                      : GENERIC_READ;
  const DWORD share = sharing == Sharing::kAll
                          ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                      : sharing == Sharing::kReadWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE
                                                       : FILE_SHARE_READ;
  // A directory would need backup semantics: it is refused.
  HANDLE opened =
      CreateFileA(name, rights, share, nullptr,
                  disposition == Disposition::kCreateAlways ? CREATE_ALWAYS : OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return mapOsError();
  *file = static_cast<FileHandle>(reinterpret_cast<ULONG_PTR>(opened));
  return VME_OK;
}

VMError closeFile(FileHandle file) { return CloseHandle(handleOf(file)) ? VME_OK : mapOsError(); }

VMError seek(FileHandle file, VMDWord pos, VMDWord *landed) {
  // 0xFFFFFFFF is a failure only when the last error says so.
  SetLastError(NO_ERROR);
  *landed = SetFilePointer(handleOf(file), static_cast<LONG>(pos), nullptr, FILE_BEGIN);
  if (*landed == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return mapOsError();
  return VME_OK;
}

VMError seekEnd(FileHandle file, unsigned long long *length) {
  // With the high word: without it Windows refuses an end beyond 4 GiB,
  // and Wine gives its low 32 bits, a length that is not the file's.
  LONG high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = SetFilePointer(handleOf(file), 0, &high, FILE_END);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return mapOsError();
  *length = (unsigned long long)(DWORD)high << 32 | low;
  return VME_OK;
}

VMError read(FileHandle file, void *dst, VMDWord count, VMDWord *moved) {
  DWORD got = 0;
  const BOOL done = ReadFile(handleOf(file), dst, count, &got, nullptr);
  *moved = got;
  return done ? VME_OK : mapOsError();
}

VMError write(FileHandle file, const void *src, VMDWord count, VMDWord *moved) {
  DWORD put = 0;
  const BOOL done = WriteFile(handleOf(file), src, count, &put, nullptr);
  *moved = put;
  return done ? VME_OK : mapOsError();  // a full disk gives VME_DISKFULL
}

// Under Wine a ReadFile at an OVERLAPPED offset on a synchronous handle
// costs about 20 us, against 1.9 us for SetFilePointer and the plain
// ReadFile, and 1.0 us for the ReadFile alone (512-byte reads at random
// in a 16 MiB file, one processor): the positioned forms seek first.  On
// Windows the offset form is one system call instead of two.
VMError readAt(FileHandle file, VMDWord pos, void *dst, VMDWord count, VMDWord *moved) {
  *moved = 0;
  VMDWord landed = 0;
  if (VMError status = seek(file, pos, &landed)) return status;
  if (landed != pos) return VME_TRANSFER;
  return read(file, dst, count, moved);
}

VMError writeAt(FileHandle file, VMDWord pos, const void *src, VMDWord count, VMDWord *moved) {
  *moved = 0;
  VMDWord landed = 0;
  if (VMError status = seek(file, pos, &landed)) return status;
  if (landed != pos) return VME_TRANSFER;
  return write(file, src, count, moved);
}

VMError setEnd(FileHandle file) { return SetEndOfFile(handleOf(file)) ? VME_OK : mapOsError(); }

VMError lengthOf(FileHandle file, unsigned long long *length) {
  // A low word of 0xFFFFFFFF is a length, not a failure, unless the
  // platform says so: the last error is cleared first so that an earlier
  // call's cannot speak for this one.
  DWORD high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(handleOf(file), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return mapOsError();
  *length = (unsigned long long)high << 32 | low;
  return VME_OK;
}

VMError factsOf(FileHandle file, FileFacts *facts) {
  // Two cheap queries of the handle: the one query that also gives the
  // identity (GetFileInformationByHandle) asks the volume as well, which
  // costs far more on some platforms (about 170 us under Wine).  The length
  // in all 64 bits: a file of 4 GiB and more has a nonzero high word, and
  // a low word of 0xFFFFFFFF is a length, not a failure, unless the
  // platform says so (the cut lengths of OnWindows.AFileBeyond4GiBHasNoLength).
  DWORD high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(handleOf(file), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return mapOsError();
  facts->length = (unsigned long long)high << 32 | low;
  FILETIME lastWrite;
  if (!GetFileTime(handleOf(file), nullptr, nullptr, &lastWrite)) return mapOsError();
  facts->lastWrite = fromFileTime(lastWrite);
  return VME_OK;
}

VMError identityOf(FileHandle file, FileIdentity *identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handleOf(file), &info)) return mapOsError();
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = (unsigned long long)info.nFileIndexHigh << 32 | info.nFileIndexLow;
  return VME_OK;
}

namespace {

// ntdll's NtQueryInformationFile, found once (every Windows process has
// ntdll loaded; the library imports nothing of it), null where it is not.
// (A plain flag, not a local static: its guard would need the threads
// library, which the DLL does not link.)
using QueryInformationFile = LONG(WINAPI *)(HANDLE, void *, void *, ULONG, int);
QueryInformationFile g_query = nullptr;
bool g_queryLooked = false;

QueryInformationFile queryInformationFile() {
  if (!g_queryLooked) {
    if (HMODULE ntdll = GetModuleHandleA("ntdll.dll")) {
      g_query = reinterpret_cast<QueryInformationFile>(
          reinterpret_cast<void *>(GetProcAddress(ntdll, "NtQueryInformationFile")));
    }
    g_queryLooked = true;
  }
  return g_query;
}

}  // namespace

VMError indexOf(FileHandle file, unsigned long long *index) {
  // FileInternalInformation (6): the file's index, without the query of
  // its volume that GetFileInformationByHandle makes.
  constexpr int kFileInternalInformation = 6;
  if (QueryInformationFile query = queryInformationFile()) {
    ULONG_PTR status[2];  // IO_STATUS_BLOCK
    LARGE_INTEGER internal;
    if (query(handleOf(file), status, &internal, sizeof internal, kFileInternalInformation) >= 0) {
      *index = static_cast<unsigned long long>(internal.QuadPart);
      return VME_OK;
    }
  }
  FileIdentity identity = {};
  if (VMError status = identityOf(file, &identity)) return status;
  *index = identity.index;
  return VME_OK;
}

VMError setLastWrite(FileHandle file, FileTime lastWrite) {
  const FILETIME utc = toFileTime(lastWrite);
  return SetFileTime(handleOf(file), nullptr, nullptr, &utc) ? VME_OK : mapOsError();
}

// ---- 2. Files by name ----------------------------------------------------

VMError attributesOf(const char *name, VMDWord *attributes) {
  *attributes = GetFileAttributesA(name);
  return *attributes != INVALID_FILE_ATTRIBUTES ? VME_OK : mapOsError();
}

VMError attributeFacts(const char *name, NameFacts *facts) {
  // One query of the file by name (NtQueryFullAttributesFile beneath),
  // which reads the file's own record, as an open would, not the
  // directory's entry that a search reads.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(name, GetFileExInfoStandard, &data)) return mapOsError();
  facts->attributes = data.dwFileAttributes;
  facts->created = fromFileTime(data.ftCreationTime);
  facts->lastWrite = fromFileTime(data.ftLastWriteTime);
  facts->length = (unsigned long long)data.nFileSizeHigh << 32 | data.nFileSizeLow;
  return VME_OK;
}

VMError clearAttributes(const char *name) {
  return SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL) ? VME_OK : mapOsError();
}

VMError findFirst(const char *name, FileFacts *entry) {
  // FindFirstFileA finds no entry for a drive root ("C:\") or for a
  // directory written with its trailing backslash, on Windows as under
  // Wine (2, file not found).
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(name, &found);
  if (find == INVALID_HANDLE_VALUE) return mapOsError();
  FindClose(find);
  entry->lastWrite = fromFileTime(found.ftLastWriteTime);
  entry->length = (unsigned long long)found.nFileSizeHigh << 32 | found.nFileSizeLow;
  return VME_OK;
}

VMError deleteFile(const char *name) { return DeleteFileA(name) ? VME_OK : mapOsError(); }

VMError moveFile(const char *from, const char *to) {
  return MoveFileA(from, to) ? VME_OK : mapOsError();
}

VMError moveReplacing(const char *from, const char *to) {
  // Without MOVEFILE_COPY_ALLOWED: across volumes Windows would otherwise
  // copy the source over the target in place and remove the source after,
  // so that a copy that runs out of room, or a source that cannot be
  // removed, fails the call with the target already overwritten.  Across
  // volumes the call gives ERROR_NOT_SAME_DEVICE instead.
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return VME_OK;
  if (GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) return VME_NOPROC;  // no MoveFileExA
  return mapOsError();
}

bool setStorageTime(const char *name, FileTime lastWrite) {
  WCHAR wide[kPathRoom];
  if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wide, kPathRoom)) return false;
  const FILETIME utc = toFileTime(lastWrite);
  return StgSetTimes(wide, nullptr, nullptr, &utc) == S_OK;
}

}  // namespace qelvm::os
