// Fault injection at the library's platform boundary.
//
// The hooks replace the library's imports (never the test program's own):
// every fallible import counts its calls while an injection is armed and
// fails the chosen one with a fixed error, as the platform would report
// it; every import that hands out or takes back a resource (a global
// block, a heap block, a file or search handle, a registry key, a module,
// the open clipboard) keeps a ledger of what the library holds, so that a
// scenario can be checked for leaks.  The same hooks can also play a
// behaviour of real Windows that Wine, where the tests run, does not show.
//
//   1. Installing the hooks
//   2. Arming an injection
//   3. The ledger of held resources
//   4. Playing Windows behaviours
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "support/windows.h"

namespace rel {

// ---- 1. Installing the hooks -------------------------------------------------

// Hooks every import of `module` (already loaded and resolved) that has a
// hook.  Returns the names of the imports hooked.
std::vector<std::string> installHooks(HMODULE module);

// For a module mapped without its imports (resolveImports in iat.h): the
// address to put into the slot of `name`: its hook, or `real` itself.
void *hookFor(const char *name, void *real);

// The module whose imports are hooked; call sites are reported relative to it.
void setHookedModule(HMODULE module);

// ---- 2. Arming an injection ----------------------------------------------------

// The call that an armed injection failed.
struct Fired {
  const char *import = nullptr;  // e.g. "GlobalLock"
  long call = 0;                 // index among the fallible calls since arm()
  DWORD error = 0;               // the last error it set (or returned)
  unsigned site = 0;             // return address, relative to the hooked module
};

// Counts fallible calls from now on and fails the nth one (n >= 1); n = 0
// only counts.  `only`, when not empty, limits counting and failing to the
// imports it names (a comma-separated list).  `persistent` fails every
// fallible call from the nth on (the platform stays broken); fired() then
// names the first.
void arm(long n, const char *only = "", bool persistent = false);
// After arm(): the mth fallible call fails too (a second fault, for the
// roads that a failure's own clean-up takes).
void failAlso(long m);
// After arm(): the process ends (TerminateProcess, exit code kEndedByHook)
// right before the nth fallible call, as a crash there would end it.
constexpr UINT kEndedByHook = 77;
void endBefore(long n);
void disarm();
long fallibleCalls();  // counted since arm()
const Fired *fired();  // null until the armed call has failed
// Whether a call of `import` was failed after the fallible call count was
// `before` (fallibleCalls()); with a persistent injection, any of them.
bool failedSince(long before, const char *import);
std::string describe(const Fired &f);

// ---- 3. The ledger of held resources -------------------------------------------

enum class Kind {
  GlobalBlock,
  CrtBlock,
  HeapBlock,
  FileHandle,
  FindHandle,
  RegKey,
  Module,
  Clipboard
};

// Forgets everything held so far and starts recording.
void beginLedger();
// What the library acquired since beginLedger() and has not given back, one
// line each ("GlobalBlock 0x... from GlobalAlloc at QELVM32+0x1234").
// Resources the platform refused to take back because an injection failed
// the release are not counted (they are freed here instead).
std::vector<std::string> heldResources(bool includeCrt = true);
// The host takes over a block the library handed to it (a memory file's
// block, a full-name result): the ledger forgets it.  Returns the block's
// lock count as the platform reports it (a block handed over must be
// unlocked).
unsigned handOver(HGLOBAL block);

// ---- 4. Playing Windows behaviours ---------------------------------------------
//
// Where real Windows behaves otherwise than Wine, a hook plays the Windows
// behaviour to the library, so that a test shows what the library meets
// there.  The behaviours and their rules are the catalogue's
// (support/windows.h), which the test platform plays to the logic too.
// Every behaviour is off until play() switches it on for the next `calls`
// calls of its import (kUntilStopped: until stopPlaying()).  Only the
// library's calls are played, never the test program's own.

using Windows = qelvm::test::Windows;
using qelvm::test::kUntilStopped;

void play(Windows behaviour, long calls = kUntilStopped, const std::string &detail = {});
void stopPlaying();  // every behaviour off

// What the disk wrote for the library's WriteFile calls, zeros over gaps
// included, since ZeroFillingWrites was switched on.
unsigned long long diskBytesWritten();

// ShareThroughDrive: the letters the library connected and has not
// cancelled, and those left remembered for later logons, since it was
// switched on.
int connectedDrives();
int rememberedConnections();

}  // namespace rel
