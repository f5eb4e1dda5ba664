// Revision number and platform kind.
#include "frame/version.h"

#include <windows.h>

namespace qelvm {

VMDWord systemVersion() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;  // the ANSI form: 148 bytes
  if (!GetVersionExA(&info)) return kWin95;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s: return kWin32s;
    case VER_PLATFORM_WIN32_NT: return kWinNT;
    default: return kWin95;  // VER_PLATFORM_WIN32_WINDOWS and anything else
  }
}

}  // namespace qelvm

/* ===== VMRevision (QELVM32.@95) ===== */
extern "C" VMDWord QELVMAPI VMRevision(void) { return QELVM_REVISION; }

/* ===== VMGetSystemVersion (QELVM32.@152) ===== */
extern "C" VMDWord QELVMAPI VMGetSystemVersion(void) { return qelvm::systemVersion(); }
