// Revision number and platform kind.
#include "frame/version.h"

#include "os/process.h"

namespace qelvm {

VMDWord systemVersion() {
  switch (os::platform()) {
    case os::Platform::kWin32s: return kWin32s;
    case os::Platform::kWindowsNT: return kWinNT;
    default: return kWin95;  // the Windows 95 family, and a platform that does not say
  }
}

}  // namespace qelvm

/* ===== VMRevision (QELVM32.@95) ===== */
extern "C" VMDWord QELVMAPI VMRevision(void) { return QELVM_REVISION; }

/* ===== VMGetSystemVersion (QELVM32.@152) ===== */
extern "C" VMDWord QELVMAPI VMGetSystemVersion(void) { return qelvm::systemVersion(); }
