// GetTickCount64 for Windows XP.  The C++ runtime's thread library
// (winpthreads, of the posix thread model this build uses) imports it, and
// XP's kernel32 has none, so a program linked with it would not even load
// there.  This import slot, found by the linker before the system's import
// library, takes the system's function where there is one and the 32-bit
// count elsewhere (the runtime measures short waits with it).
#include <atomic>

#include <windows.h>

namespace {

// XP's 32-bit count wraps to 0 after 49.7 days; a wait measured across the
// wrap would see the time go back by 2^32 ms and wait that long.  So the
// count is extended to 64 bits: each call gives a value not below the last
// one given, with the count as its low word (a wrap is seen as long as
// calls come at least once in 49.7 days, as the runtime's waits do).
ULONGLONG WINAPI tickCount32() {
  static std::atomic<ULONGLONG> g_last{0};
  ULONGLONG seen = g_last.load();
  for (;;) {
    ULONGLONG now = (seen & ~0xFFFFFFFFull) | GetTickCount();
    if (now < seen) now += 0x100000000ull;
    if (g_last.compare_exchange_weak(seen, now)) return now;
  }
}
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
