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
// there.  Every behaviour is off until play() switches it on for the next
// `calls` calls of its import (kUntilStopped: until stopPlaying()).  Only
// the library's calls are played, never the test program's own.

enum class Windows {
  // FindFirstFileA: NTFS brings a file's directory entry up to date lazily
  // while a handle to the file is open, so a search reports the size and
  // last-write time the entry last took.  Played: every name reports the
  // size and time of its first search since play(), as when another
  // program opened the file then and keeps writing to it.
  StaleDirectoryEntry,
  // GlobalSize: the size of a block "may be larger than the size requested"
  // (Wine's own tests accept 10 to 16 for a 10-byte movable block grown
  // from length 0).  Played: every size rounded up to a multiple of 16.
  RoundedGlobalSize,
  // MoveFileExA and MoveFileA between two volumes: without
  // MOVEFILE_COPY_ALLOWED, ERROR_NOT_SAME_DEVICE; with it (MoveFileA always
  // allows it) the source is copied over the target in place, and a source
  // that then cannot be removed leaves the target holding its bytes and the
  // call failing.  Played for names inside the directory given as `detail`
  // (the other volume) against names outside it: the copy is made, and the
  // removal of the source fails with ERROR_ACCESS_DENIED.
  MoveAcrossVolumes,
  // GetTempFileNameA: on a volume out of free directory entries the call
  // can give a number although it made no file.  Played: the name of a
  // number no file has, and no file made.
  TempNameWithoutFile,
  // OpenClipboard: clipboard history, remote desktop and clipboard managers
  // hold the clipboard for a moment, and an open meanwhile fails with
  // ERROR_ACCESS_DENIED.
  BusyClipboard,
  // SetFilePointer with no high word: a position that does not fit in 32
  // bits is refused (INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER) and
  // the pointer stays; Wine moves it and reports the low 32 bits.
  SeekNeedsHighWord,
  // WriteFile at a position beyond the bytes written so far: NTFS first
  // writes zeros over the gap (a length set with SetEndOfFile only reserves
  // the space).  Played as a count of what the disk writes:
  // diskBytesWritten().
  ZeroFillingWrites,
  // FileTimeToLocalFileTime and LocalFileTimeToFileTime convert with the
  // bias in effect at the moment of the call: once the clock has moved to
  // daylight saving time, the same universal time is an hour later in
  // local time (ClockForward); once it has moved back, an hour earlier
  // (ClockBack).
  ClockForward,
  ClockBack,
  // GetDiskFreeSpaceA and the network connections (WNetAddConnectionA,
  // WNetAddConnection2A, WNetCancelConnectionA, WNetCancelConnection2A):
  // a share some redirectors cannot measure by its root, measured through a
  // drive letter connected to it.  A connection of WNetAddConnectionA, or
  // of WNetAddConnection2A with CONNECT_UPDATE_PROFILE, is persistent:
  // Windows remembers it in the user's profile and restores it at every
  // logon, and once it is remembered, connecting its letter again is
  // refused with ERROR_DEVICE_ALREADY_REMEMBERED until a cancel with
  // CONNECT_UPDATE_PROFILE forgets it (WNetCancelConnectionA does not, as
  // under Wine, where it is the second form with flags 0).  Played (until
  // stopPlaying(), whatever `calls` says): a share root
  // ("\\server\share\") cannot be measured, every connection succeeds
  // without a network, and a connected letter measures as the root given
  // as `detail`; connectedDrives() and rememberedConnections() count what
  // is left.
  ShareThroughDrive,
  // CreateFileA: antivirus scanners, indexers and sync clients open a file
  // right after another program closes it, often without sharing writing,
  // so that an open for data at that moment fails with
  // ERROR_SHARING_VIOLATION.  Played: the next `calls` opens for reading or
  // writing fail so (an open for attributes only, which sharing never
  // refuses, is let through).
  BusyAfterClose,
  // GetFileTime: Windows guarantees a file's last-write time only once the
  // handle that writes it closes (FAT stamps it at cleanup or flush; a
  // write through a mapped view does not move it at all), where Wine moves
  // it at every write.  Played: each file reports the last-write time it
  // had when the library first asked for it since play(), as while another
  // program writes it and keeps it open.
  FrozenWriteTime,
  // GetVolumeInformationA and GetFileTime on FAT: the volume's file system
  // is "FAT" or "FAT32", which stores a file's times as local time, and
  // Windows converts them with the bias in effect at each reading, so that
  // once the clock has moved to or from daylight saving time every file's
  // universal time has moved by the change.  Played (until stopPlaying(),
  // whatever `calls` says): every volume is FAT32, and GetFileTime moves a
  // file's last-write time against the clock change played (ClockForward:
  // an hour earlier; ClockBack: an hour later).
  FatVolumes,
};

constexpr long kUntilStopped = -1;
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
