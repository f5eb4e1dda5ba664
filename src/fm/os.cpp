// The file manager's platform room on Windows: the one file of the file
// manager that calls the platform.  Each function is the Windows form of
// its slot in os.h (the contracts are written there); what real Windows
// does where it differs from Wine, the platform the tests run on, is said
// at the call.  Every failing call is mapped at once (mapOsError).
//
//   1. Open files
//   2. Files by name
//   3. Names
//   4. Temporary and fresh names
//   5. Disks
//   6. Times
//   7. Memory
//   8. The error mode and waiting
#include "fm/os.h"

#include <cstring>

#include <windows.h>
#include <objbase.h>

#include "frame/oserror.h"
#include "util/path.h"

namespace qelvm::fm::os {

static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kErrorPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kErrorNotSameDevice == ERROR_NOT_SAME_DEVICE);
static_assert(kErrorSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(kErrorLockViolation == ERROR_LOCK_VIOLATION);
static_assert(kErrorNegativeSeek == ERROR_NEGATIVE_SEEK);
static_assert(kErrorFilenameExcedRange == ERROR_FILENAME_EXCED_RANGE);
static_assert(kAttributeReadOnly == FILE_ATTRIBUTE_READONLY);
static_assert(kAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY);
static_assert(kPathRoom == MAX_PATH);
static_assert(sizeof(Calendar) == sizeof(SYSTEMTIME));

namespace {

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(file)); }

FileTime fromFileTime(const FILETIME &time) {
  return (FileTime)time.dwHighDateTime << 32 | time.dwLowDateTime;
}

FILETIME toFileTime(FileTime time) {
  FILETIME out;
  out.dwLowDateTime = static_cast<DWORD>(time);
  out.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return out;
}

SYSTEMTIME toSystemTime(const Calendar &calendar) {
  SYSTEMTIME out;
  std::memcpy(&out, &calendar, sizeof out);
  return out;
}

}  // namespace

// ---- 1. Open files ----------------------------------------------------------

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
  // Wine passes a short write of the file system underneath through as a
  // success with fewer bytes (a disk filling mid-write); Windows fails it.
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

// ---- 2. Files by name ----------------------------------------------------------

VMError attributesOf(const char *name, VMDWord *attributes) {
  // On Windows a file the system holds open (pagefile.sys) gives a sharing
  // violation here, and a file in a directory that may be listed but not
  // opened gives access denied: the file is there although its attributes
  // are refused.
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
  // Wine (2, file not found).  On NTFS the entry's size and time lag
  // behind a file that another program holds open and writes.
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
  // StgSetTimes fails under Wine 8 (0x800300FF); Windows sets the time.
  WCHAR wide[kPathRoom];
  if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wide, kPathRoom)) return false;
  const FILETIME utc = toFileTime(lastWrite);
  return StgSetTimes(wide, nullptr, nullptr, &utc) == S_OK;
}

// ---- 3. Names -----------------------------------------------------------------

bool fullPath(const char *path, char *out) {
  // The length without the zero when the full form fits, else the room it
  // would need; 0 on failure.
  DWORD n = GetFullPathNameA(path, kPathRoom, out, nullptr);
  return n != 0 && n < kPathRoom;
}

bool shortPath(const char *path, char *out) {
  // Volumes with 8.3 names disabled (the default on many NTFS volumes)
  // give a path its long form here.
  DWORD n = GetShortPathNameA(path, out, kPathRoom);
  return n != 0 && n < kPathRoom;
}

bool sameName(const char *a, const char *b) {
  // Not a linguistic comparison such as lstrcmpiA, which takes distinct
  // names for one (straße and strasse, a name with a soft hyphen and one
  // without, æ and ae) and answers by the user's locale.
  WCHAR wideA[kPathRoom], wideB[kPathRoom];
  int na = MultiByteToWideChar(CP_ACP, 0, a, -1, wideA, kPathRoom);
  int nb = MultiByteToWideChar(CP_ACP, 0, b, -1, wideB, kPathRoom);
  if (na == 0 || na != nb) return false;
  CharUpperBuffW(wideA, na);
  CharUpperBuffW(wideB, nb);
  return std::memcmp(wideA, wideB, na * sizeof(WCHAR)) == 0;
}

bool isLeadByte(unsigned char byte) { return ansiLeadByte(byte); }

bool modulePath(char *out) {
  // A path that does not fit comes back cut to the room: on XP without its
  // terminator, later with one and ERROR_INSUFFICIENT_BUFFER; n is the room
  // either way, so only n < kPathRoom is a whole path.
  DWORD n = GetModuleFileNameA(nullptr, out, kPathRoom);
  return n != 0 && n < kPathRoom;
}

bool currentDirectory(char *out) {
  DWORD n = GetCurrentDirectoryA(kPathRoom, out);
  return n != 0 && n < kPathRoom;
}

// ---- 4. Temporary and fresh names -------------------------------------------------

bool tempDirectory(char *dir) {
  DWORD n = GetTempPathA(kPathRoom, dir);
  return n != 0 && n < kPathRoom;
}

bool tempFileName(const char *dir, const char *prefix, char *made) {
  // Windows refuses a directory of more than MAX_PATH - 14 characters
  // (room for the name it adds); Wine takes it.  Refused here on both.
  if (std::strlen(dir) > kPathRoom - 14) return false;
  // On a volume out of free directory entries Windows (and Wine) can give
  // a number although it made no file.
  return GetTempFileNameA(dir, prefix, 0, made) != 0;
}

namespace {

// Numbers for fresh names, started somewhere else in each process so that
// two processes seldom try the same names.
unsigned g_freshNext = 0;

unsigned freshNumber() {
  if (g_freshNext == 0) g_freshNext = (GetTickCount() ^ GetCurrentProcessId() * 2654435761u) | 1;
  return g_freshNext++ & 0xFFFF;
}

// make(name) moves, copies or links the file to name without replacing
// anything; a name that is taken (ERROR_ALREADY_EXISTS from a move or a
// link, ERROR_FILE_EXISTS from a copy) is passed over for the next number.
template <class Make>
VMError underFreshName(const char *dir, Fresh kind, char *made, Make make) {
  constexpr int kFreshTries = 100;
  if (std::strlen(dir) + sizeof "qvmXXXX.tmp" > kPathRoom) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return mapOsError();
  }
  const char *prefix = kind == Fresh::kBackup ? "qvb" : "qvm";
  for (int tries = 0; tries < kFreshTries; ++tries) {
    wsprintfA(made, "%s%s%04X.tmp", dir, prefix, freshNumber());
    if (make(made)) return VME_OK;
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;
    // A failed copy may leave what it made; the name was fresh, so it is
    // the copy's.
    SetFileAttributesA(made, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(made);
    SetLastError(error);
    return mapOsError();
  }
  SetLastError(ERROR_ALREADY_EXISTS);
  return mapOsError();
}

}  // namespace

VMError moveToFreshName(const char *from, const char *dir, Fresh kind, char *made) {
  return underFreshName(dir, kind, made,
                        [from](const char *name) { return MoveFileA(from, name); });
}

VMError copyToFreshName(const char *from, const char *dir, Fresh kind, char *made) {
  return underFreshName(dir, kind, made,
                        [from](const char *name) { return CopyFileA(from, name, TRUE); });
}

VMError linkToFreshName(const char *from, const char *dir, Fresh kind, char *made) {
  // FAT refuses (ERROR_INVALID_FUNCTION), as does a volume of another file
  // system without hard links.
  return underFreshName(dir, kind, made,
                        [from](const char *name) { return CreateHardLinkA(name, from, nullptr); });
}

// ---- 5. Disks -----------------------------------------------------------------------

bool diskGeometry(const char *root, DiskGeometry *g) {
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
  if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                         &totalClusters)) {
    return false;
  }
  *g = {sectorsPerCluster, bytesPerSector, freeClusters, totalClusters};
  return true;
}

bool fileSystemOf(const char *path, char *name) {
  // The volume's own root, also for a volume mounted in a folder.
  char root[kPathRoom];
  if (!GetVolumePathNameA(path, root, kPathRoom)) return false;
  return GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, nullptr, name,
                               kFileSystemRoom) != FALSE;
}

VMDWord drivesInUse() { return GetLogicalDrives(); }

bool connectDrive(const char *remote, const char *local) {
  // WNetAddConnectionA would make the connection persistent: Windows would
  // restore it at every logon, and refuse the letter with
  // ERROR_DEVICE_ALREADY_REMEMBERED once remembered.  Without
  // CONNECT_UPDATE_PROFILE it lasts for this call only.
  NETRESOURCEA resource = {};
  resource.dwType = RESOURCETYPE_DISK;
  resource.lpLocalName = const_cast<char *>(local);
  resource.lpRemoteName = const_cast<char *>(remote);
  return WNetAddConnection2A(&resource, nullptr, nullptr, 0) == NO_ERROR;
}

// Flags 0: no profile to update, the connection was never remembered.
void disconnectDrive(const char *local) { WNetCancelConnection2A(local, 0, TRUE); }

// ---- 6. Times -------------------------------------------------------------------------

VMError dosToFileTime(DosDateTime value, FileTime *out) {
  FILETIME local;
  if (!DosDateTimeToFileTime(HIWORD(value), LOWORD(value), &local)) return mapOsError();
  *out = fromFileTime(local);
  return VME_OK;
}

bool fileTimeToDos(FileTime time, DosDateTime *out) {
  // Wine's FileTimeToDosDateTime wraps years after 2107 (2110 becomes 1982).
  const FILETIME in = toFileTime(time);
  WORD date = 0;
  WORD clock = 0;
  if (!FileTimeToDosDateTime(&in, &date, &clock)) return false;
  *out = static_cast<DosDateTime>(date) << 16 | clock;
  return true;
}

VMError localToUniversal(FileTime local, FileTime *universal) {
  const FILETIME in = toFileTime(local);
  FILETIME out;
  if (!LocalFileTimeToFileTime(&in, &out)) return mapOsError();
  *universal = fromFileTime(out);
  return VME_OK;
}

VMError universalToLocal(FileTime universal, FileTime *local) {
  const FILETIME in = toFileTime(universal);
  FILETIME out;
  if (!FileTimeToLocalFileTime(&in, &out)) return mapOsError();
  *local = fromFileTime(out);
  return VME_OK;
}

bool calendarOf(FileTime time, Calendar *calendar) {
  const FILETIME in = toFileTime(time);
  SYSTEMTIME parts;
  if (!FileTimeToSystemTime(&in, &parts)) return false;
  std::memcpy(calendar, &parts, sizeof parts);
  return true;
}

bool now(FileTime *universal) {
  SYSTEMTIME parts;
  GetSystemTime(&parts);
  FILETIME out;
  if (!SystemTimeToFileTime(&parts, &out)) return false;
  *universal = fromFileTime(out);
  return true;
}

// The user's own patterns: LOCALE_USER_DEFAULT (0x0400).  The system
// default (0x0800) would ignore what the user set for dates and times.
int dateText(const Calendar &calendar, char *out, int size) {
  const SYSTEMTIME parts = toSystemTime(calendar);
  return GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &parts, nullptr, out, size);
}

int timeText(const Calendar &calendar, char *out, int size) {
  const SYSTEMTIME parts = toSystemTime(calendar);
  return GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &parts, nullptr, out, size);
}

// ---- 7. Memory ------------------------------------------------------------------------

Block allocBlock(VMDWord size) { return GlobalAlloc(GMEM_MOVEABLE, size); }
void *lockBlock(Block block) { return GlobalLock(block); }
void unlockBlock(Block block) { GlobalUnlock(block); }
void freeBlock(Block block) { GlobalFree(block); }
VMError resizeBlock(Block *block, VMDWord size) { return MMResizeHandle(block, size); }
Block allocLargestBlock(VMWord *size) { return MMAllocLargest(size); }

void *allocLocked(VMDWord size, bool zero) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | (zero ? GMEM_ZEROINIT : 0), size);
  if (!block) return nullptr;
  void *memory = GlobalLock(block);
  if (!memory) GlobalFree(block);
  return memory;
}

void freeLocked(void *memory) {
  // Found again from its address.
  HGLOBAL block = GlobalHandle(memory);
  GlobalUnlock(block);
  GlobalFree(block);
}

// ---- 8. The error mode and waiting ------------------------------------------------------

unsigned quietErrorMode() { return SetErrorMode(SEM_FAILCRITICALERRORS); }
void restoreErrorMode(unsigned previous) { SetErrorMode(previous); }

void pause(unsigned milliseconds) { Sleep(milliseconds); }

}  // namespace qelvm::fm::os
