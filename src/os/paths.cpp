// Paths on Windows: each call gives the length without the terminator when
// the path fits, else the room it would need (GetModuleFileNameA: the room
// itself), and 0 on failure.
#include "os/paths.h"

#include <windows.h>

#include "util/path_core.h"

namespace qelvm::os {

static_assert(kPathRoom == MAX_PATH);

bool fullPath(const char *path, char *out) {
  DWORD n = GetFullPathNameA(path, kPathRoom, out, nullptr);
  return n != 0 && n < kPathRoom;
}

bool executablePath(char *out, std::size_t room) {
  DWORD n = GetModuleFileNameA(nullptr, out, static_cast<DWORD>(room));
  return n != 0 && n < room;
}

bool windowsDirectory(char *out) {
  UINT n = GetWindowsDirectoryA(out, kPathRoom);
  return n != 0 && n < kPathRoom;
}

}  // namespace qelvm::os
