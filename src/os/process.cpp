// The process on Windows.  Built without SSE (src/os/CMakeLists.txt): the
// DLL's entry point calls processorHasSse2() before the C runtime's
// start-up, on a processor that may have none.
#include "os/process.h"

#include <windows.h>

namespace qelvm::os {

Platform platform() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;  // the ANSI form: 148 bytes
  if (!GetVersionExA(&info)) return Platform::kUnknown;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s: return Platform::kWin32s;
    case VER_PLATFORM_WIN32_WINDOWS: return Platform::kWindows95;
    case VER_PLATFORM_WIN32_NT: return Platform::kWindowsNT;
    default: return Platform::kUnknown;
  }
}

// Windows XP and later answer for PF_XMMI64_INSTRUCTIONS_AVAILABLE.
bool processorHasSse2() { return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE); }

unsigned quietErrorMode() { return SetErrorMode(SEM_FAILCRITICALERRORS); }
void restoreErrorMode(unsigned previous) { SetErrorMode(previous); }

}  // namespace qelvm::os
