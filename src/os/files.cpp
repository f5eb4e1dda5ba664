// Files on Windows.
#include "os/files.h"

#include <windows.h>

#include "os/error.h"

namespace qelvm::os {

namespace {

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(file)); }

}  // namespace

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

VMError read(FileHandle file, void *dst, VMDWord count, VMDWord *moved) {
  DWORD got = 0;
  const BOOL done = ReadFile(handleOf(file), dst, count, &got, nullptr);
  *moved = got;
  return done ? VME_OK : mapOsError();
}

// The seek and the plain read rather than ReadFile at an OVERLAPPED
// offset: under Wine the offset form on a synchronous handle costs about
// ten times as much.  On Windows either moves the file pointer past the
// bytes read.
VMError readAt(FileHandle file, VMDWord pos, void *dst, VMDWord count, VMDWord *moved) {
  *moved = 0;
  VMDWord landed = 0;
  if (VMError status = seek(file, pos, &landed)) return status;
  if (landed != pos) return VME_TRANSFER;
  return read(file, dst, count, moved);
}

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

}  // namespace qelvm::os
