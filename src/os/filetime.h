// The room's FileTime as Windows' FILETIME and back, for the room's own
// sources (the one header of the room that includes the platform's).
#pragma once

#include <windows.h>

#include "os/time.h"

namespace qelvm::os {

inline FileTime fromFileTime(const FILETIME &time) {
  return (FileTime)time.dwHighDateTime << 32 | time.dwLowDateTime;
}

inline FILETIME toFileTime(FileTime time) {
  FILETIME out;
  out.dwLowDateTime = static_cast<DWORD>(time);
  out.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return out;
}

}  // namespace qelvm::os
