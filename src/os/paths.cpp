// Paths on Windows: each call gives the length without the terminator when
// the path fits, else the room it would need (GetModuleFileNameA: the room
// itself), and 0 on failure.
#include "os/paths.h"

#include <cstring>

#include <windows.h>

#include "frame/status_core.h"
#include "util/path_core.h"

namespace qelvm::os {

static_assert(kPathRoom == MAX_PATH);

bool fullPath(const char *path, char *out) {
  DWORD n = GetFullPathNameA(path, kPathRoom, out, nullptr);
  return n != 0 && n < kPathRoom;
}

bool shortPath(const char *path, char *out) {
  DWORD n = GetShortPathNameA(path, out, kPathRoom);
  return n != 0 && n < kPathRoom;
}

bool executablePath(char *out, std::size_t room) {
  DWORD n = GetModuleFileNameA(nullptr, out, static_cast<DWORD>(room));
  return n != 0 && n < room;
}

bool currentDirectory(char *out) {
  DWORD n = GetCurrentDirectoryA(kPathRoom, out);
  return n != 0 && n < kPathRoom;
}

bool windowsDirectory(char *out) {
  UINT n = GetWindowsDirectoryA(out, kPathRoom);
  return n != 0 && n < kPathRoom;
}

// ---- Temporary and fresh names ----------------------------------------------

bool tempDirectory(char *dir) {
  DWORD n = GetTempPathA(kPathRoom, dir);
  return n != 0 && n < kPathRoom;
}

bool tempFileName(const char *dir, const char *prefix, char *made) {
  // Refused here as Windows refuses it: room for the name it adds.
  if (std::strlen(dir) > kPathRoom - 14) return false;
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
    return statusFromOsError(ERROR_FILENAME_EXCED_RANGE);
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
    return statusFromOsError(error);
  }
  return statusFromOsError(ERROR_ALREADY_EXISTS);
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

}  // namespace qelvm::os
