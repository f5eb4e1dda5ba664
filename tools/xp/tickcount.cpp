// GetTickCount64 for Windows XP.  The C++ runtime's thread library
// (winpthreads, of the posix thread model this build uses) imports it, and
// XP's kernel32 has none, so a program linked with it would not even load
// there.  This import slot, found by the linker before the system's import
// library, takes the system's function where there is one and the 32-bit
// count elsewhere (the runtime measures short waits with it).
#include <windows.h>

namespace {

ULONGLONG WINAPI tickCount32() { return GetTickCount(); }
ULONGLONG WINAPI firstCall();

}  // namespace

extern "C" {
ULONGLONG(WINAPI *g_tickCount64Slot)() __asm__("__imp__GetTickCount64@0") = firstCall;
}

namespace {

ULONGLONG WINAPI firstCall() {
  FARPROC system = GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount64");
  g_tickCount64Slot =
      system != nullptr
          ? reinterpret_cast<ULONGLONG(WINAPI *)()>(reinterpret_cast<void (*)()>(system))
          : tickCount32;
  return g_tickCount64Slot();
}

}  // namespace
