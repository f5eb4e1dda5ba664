// The DLL's entry point, ahead of the C runtime's start-up, and the
// process attach after it: the one source beside the platform room that
// includes <windows.h>, for the loader's own signatures.
//
// The library is built for SSE2 (-msse2 -mfpmath=sse): every processor
// Windows 8 and later start on has it, and with it the codec's string moves
// are 16 bytes wide and floating point is the same as in 64-bit builds.  On
// a processor without it (or a system that does not save its registers) the
// load is refused here, before the C runtime's start-up or any other code
// of the library can run an SSE2 instruction: the entry point returns FALSE
// and the host's LoadLibrary fails with ERROR_DLL_INIT_FAILED.  This file,
// and the room's answer to the question (os/process.cpp), are built without
// SSE so that the check itself runs on any i686.
//
// At process attach the library asks for the platform kind (not kept) and
// imports the start-up registry script.  The load never fails on their
// account; detach and thread notifications do nothing.
#include <windows.h>

#include "frame/regscript.h"
#include "frame/version.h"
#include "os/process.h"

// mingw-w64's DLL start-up (dllcrt2.o): runs the C runtime's initialisers,
// then DllMain.
extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE, DWORD, LPVOID);

namespace {
bool g_refused = false;
}

extern "C" BOOL WINAPI QelvmDllEntry(HANDLE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH && !qelvm::os::processorHasSse2()) g_refused = true;
  // After a refused attach the loader still sends the detach: nothing was
  // started, so nothing is run.
  if (g_refused) return FALSE;
  return DllMainCRTStartup(module, reason, reserved);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    (void)qelvm::systemVersion();
    qelvm::importStartupRegScript();
  }
  return TRUE;
}
