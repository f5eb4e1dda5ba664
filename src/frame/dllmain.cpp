// Process attach: ask for the platform kind (not kept) and import the
// start-up registry script.  The load never fails on their account;
// detach and thread notifications do nothing.
#include <windows.h>

#include "frame/regscript.h"
#include "frame/version.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    (void)qelvm::systemVersion();
    qelvm::importStartupRegScript();
  }
  return TRUE;
}
