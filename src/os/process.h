// The process: which platform it runs on, what its processor can do, and
// the error mode that keeps the platform's message boxes away from the
// host's user.
//
// process.cpp is built without SSE: the DLL's entry point asks
// processorHasSse2() before any code built with SSE2 may run.
#pragma once

namespace qelvm::os {

// The platform family as the version query names it; kUnknown when the
// query fails or names another.  Asked anew on every call.  Windows 8.1
// and later report an older version number to a program whose manifest
// does not name them, but the family is Windows NT on every Windows from
// XP on, WOW64 included; Wine reports the family of the Windows version
// its prefix is set to for the program (Win32s and the Windows 95 family
// among them).
enum class Platform { kWin32s, kWindows95, kWindowsNT, kUnknown };
Platform platform();

// Whether the processor and the system together support SSE2 (a system
// that does not save the SSE registers on a task switch answers no).
bool processorHasSse2();

// Turns the platform's critical-error boxes off (no "drive not ready" or
// "insert a disk" box while the library opens a file or loads a module)
// and returns the mode that was set; restoreErrorMode sets it again.  The
// mode is the process's, not the thread's: another thread of the host
// sees it until it is restored (Windows 7 and later have a mode per
// thread, XP does not).  Wine shows no such boxes either way.
unsigned quietErrorMode();
void restoreErrorMode(unsigned previous);

}  // namespace qelvm::os
