// The hooks of the library's imports, the injection counter and the ledger
// of held resources (see faults.h).
//
//   1. State: the armed injection, the ledger, the Windows behaviours played
//   2. The hooks, one per import, with the failure each one reports and the
//      Windows behaviour it can play
//   3. The hook table and its installation
//   4. Arming, reporting, the ledger's queries, playing
//
// A failed call reports what the platform reports for that kind of failure:
// the failure value of the function and a last error chosen so that the
// library's mapping of it is recognisable (e.g. WriteFile fails with the
// disk-full error ERROR_DISK_FULL, which the library must turn into
// VME_DISKFULL).
#include "reliability/faults.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "reliability/iat.h"

namespace rel {
namespace {

// ---- 1. State ------------------------------------------------------------------

HMODULE g_module = nullptr;
// While false, shouldFail returns at once, so calls are neither counted nor failed. arm sets it
// and disarm clears it, leaving the counts and records below readable.
bool g_counting = false;
long g_target = 0;  // 0: count only
// Index of the latest counted call, starting at 1. A call that g_only filters out does not advance
// it, so the same index can mean a different call under a different filter.
long g_calls = 0;
// The outer commas make a search for ",SetFilePointer," miss an entry ",SetFilePointerEx,", which
// a bare substring search would match.
std::string g_only;  // ",name,name," or empty for all
// Holds the first failure since arm and has meaning only while g_hasFired is true; later failures
// go to g_failed alone.
Fired g_fired;
bool g_hasFired = false;
bool g_persistent = false;  // every call from the target on fails
std::set<long> g_also;      // further calls to fail (failAlso)
long g_endBefore = 0;       // the call the process ends before (endBefore)
// The names are kept as bare pointers, which works because the hooks pass string literals that
// live as long as the program.
std::vector<std::pair<long, const char *>> g_failed;  // (call index, import) of each failure

// One acquisition: the import that returned the resource and the call's offset in the hooked
// module.
struct Entry {
  const char *import;
  unsigned site;
};
using Key = std::pair<Kind, std::uintptr_t>;
// A value maps to a list because one value can be acquired several times, as when LoadLibraryA
// returns the same module twice. A list is never left empty: release erases the key with its last
// entry, so count() on a key tells whether it is held.
std::map<Key, std::vector<Entry>> g_held;
std::vector<HGLOBAL> g_abandoned;  // blocks whose GlobalFree an injection refused
// Gates hold but not release, so resources acquired before the first beginLedger do not enter the
// ledger.
bool g_recording = false;

// The Windows behaviours played (support/windows.h: each one's rule) and
// the state some of them keep.
qelvm::test::Played g_played;
// The trailing backslash keeps the prefix test at directory borders: "d:\other\" does not match
// "d:\otherwise\a.txt".
std::string g_otherVolume;  // MoveAcrossVolumes: full path, lower case, with '\\'
// StaleDirectoryEntry, by full name: the entry's size (high, low) and time.
struct EntryFacts {
  DWORD sizeHigh, sizeLow;
  FILETIME lastWrite;
};
qelvm::test::FirstSeen<std::string, EntryFacts> g_entries;
using FileKey = std::tuple<DWORD, DWORD, DWORD>;     // volume serial, file index
// Keyed by volume serial and file index rather than by handle, so writes through different handles
// to one file add up under one key.
qelvm::test::ZeroFill<FileKey> g_written;            // ZeroFillingWrites
qelvm::test::FirstSeen<FileKey, FILETIME> g_frozen;  // FrozenWriteTime
std::string g_fileSystem;                            // FatVolumes: the file system every volume has
std::string g_measuredAs;     // ShareThroughDrive: the root a connected letter measures as
std::set<char> g_connected;   // ShareThroughDrive: letters connected, lower case
std::set<char> g_remembered;  // ShareThroughDrive: letters remembered for later logons

// Whether this call of the library plays `b`; counts it.
bool playing(Windows b) { return g_played.take(b); }

// Asks without taking a count, unlike playing. Use it where the question alone must not use up one
// of the calls a behaviour was given.
bool isPlayed(Windows b) { return g_played.on(b); }

// Gives names a common form, so that two spellings of one path compare equal whatever their case
// or current directory. The name must not be null.
std::string lowerFullPath(const char *name) {
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(name, sizeof full, full, nullptr);
  // GetFullPathNameA returns 0 on failure and the size it needs, at least the buffer's size, when
  // the path does not fit. In both cases the buffer is not usable and the name is taken as given.
  std::string s = n && n < sizeof full ? full : name;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 127 can be.
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// MoveAcrossVolumes: one name inside the other volume, the other outside.
bool acrossVolumes(const char *from, const char *to) {
  // Tested first so that no path is resolved while the behaviour is off, and so that lowerFullPath
  // does not get a null name.
  if (!isPlayed(Windows::MoveAcrossVolumes) || !from || !to) return false;
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  auto inside = [](const char *name) { return lowerFullPath(name).rfind(g_otherVolume, 0) == 0; };
  // Two names inside, or two outside, share a volume and are moved by the real function.
  return inside(from) != inside(to);
}

// ZeroFillingWrites: the file behind a handle and its length; false when
// the handle tells neither.
bool fileOf(HANDLE h, FileKey &key, unsigned long long &length) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  key = FileKey{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  length = (unsigned long long)info.nFileSizeHigh << 32 | info.nFileSizeLow;
  return true;
}

// Moving by zero from the current position reports the pointer without changing it. If the handle
// cannot seek, the result stays 0.
unsigned long long pointerOf(HANDLE h) {
  LARGE_INTEGER zero = {}, at = {};
  SetFilePointerEx(h, zero, &at, FILE_CURRENT);
  return static_cast<unsigned long long>(at.QuadPart);
}

// A FILETIME is two 32-bit halves counting 100-nanosecond units; joined into one number they can
// be shifted and rounded.
unsigned long long ticksOf(const FILETIME &t) {
  return (unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime;
}

FILETIME fileTimeOf(unsigned long long ticks) {
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// A negative shift also works: converted to unsigned it wraps modulo 2^64, and the addition wraps
// back to the smaller time.
void shiftTime(FILETIME *t, long long by) { *t = fileTimeOf(ticksOf(*t) + by); }

// An offset from the module's base stays the same wherever the module is loaded, so sites can be
// compared between runs. setHookedModule must have run first, or the offset is taken from address
// 0.
unsigned siteOf(void *ret) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(ret) -
                               reinterpret_cast<std::uintptr_t>(g_module));
}

// True when this call of `import` is the one to fail; counts it.
bool shouldFail(const char *import, DWORD error, void *ret) {
  // The steps below have a fixed order: filter, count, process end, extra failures, then the armed
  // target. Every hook that can fail calls this before the real function, so a refused call has no
  // real effect.
  if (!g_counting) return false;
  if (!g_only.empty()) {
    std::string key = std::string(",") + import + ",";
    if (g_only.find(key) == std::string::npos) return false;
  }
  // Counted before any comparison, so the first call that passes the filter is number 1, and 0 is
  // free to mean "none" in g_target and g_endBefore.
  ++g_calls;
  // Ends the process before the real call is made. TerminateProcess runs no destructors or exit
  // handlers, so whatever the library had not yet written stays unwritten, as in a crash.
  if (g_calls == g_endBefore) TerminateProcess(GetCurrentProcess(), kEndedByHook);
  // Stands before the test of g_target so that calls named by failAlso fail even when arm was
  // given 0.
  if (g_also.count(g_calls)) {
    if (!g_hasFired) {
      g_hasFired = true;
      g_fired = Fired{import, g_calls, error, siteOf(ret)};
    }
    g_failed.emplace_back(g_calls, import);
    return true;
  }
  // With a target of 3, calls 1 and 2 leave here and reach the real function.
  if (g_target == 0 || g_calls < g_target) return false;
  // Something has already failed: a persistent injection goes on failing each counted call and
  // logs it, while a single one lets the rest through.
  if (g_hasFired) {
    if (g_persistent) g_failed.emplace_back(g_calls, import);
    return g_persistent;
  }
  if (g_calls != g_target) return false;
  g_hasFired = true;
  g_fired = Fired{import, g_calls, error, siteOf(ret)};
  g_failed.emplace_back(g_calls, import);
  return true;
}

// Null is ignored, so hooks can pass a result on without testing it. INVALID_HANDLE_VALUE is not
// null, so the hooks for files and searches must filter it themselves.
void hold(Kind kind, const void *value, const char *import, void *ret) {
  if (!g_recording || !value) return;
  g_held[{kind, reinterpret_cast<std::uintptr_t>(value)}].push_back(Entry{import, siteOf(ret)});
}

void release(Kind kind, const void *value) {
  auto it = g_held.find({kind, reinterpret_cast<std::uintptr_t>(value)});
  if (it == g_held.end()) return;  // acquired before recording began
  // Drops the latest acquisition of this value. If a module was loaded twice and freed once, the
  // first load's site stays listed.
  it->second.pop_back();
  if (it->second.empty()) g_held.erase(it);
}

// ---- 2. The hooks ----------------------------------------------------------------

#define RET __builtin_return_address(0)

// Memory: GlobalAlloc and GlobalReAlloc fail as on exhaustion, GlobalLock
// as on a discarded block, GlobalFree by handing the block back.
HGLOBAL(WINAPI *rGlobalAlloc)(UINT, SIZE_T);
// RET has to be expanded in the hook itself: there it is the address in the library that the call
// returns to, while inside shouldFail or hold it would be an address in this file.
HGLOBAL WINAPI hGlobalAlloc(UINT flags, SIZE_T bytes) {
  if (shouldFail("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, RET)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HGLOBAL h = rGlobalAlloc(flags, bytes);
  hold(Kind::GlobalBlock, h, "GlobalAlloc", RET);
  return h;
}

HGLOBAL(WINAPI *rGlobalReAlloc)(HGLOBAL, SIZE_T, UINT);
// On a refusal the old block stays valid and stays in the ledger, as the caller still owns it.
HGLOBAL WINAPI hGlobalReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags) {
  if (shouldFail("GlobalReAlloc", ERROR_NOT_ENOUGH_MEMORY, RET)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HGLOBAL n = rGlobalReAlloc(h, bytes, flags);
  // Only a block that moved needs a new key. One acquired before recording began is left out even
  // when it moves, and one that stays in place keeps the import and site of its first allocation.
  if (n && n != h && g_held.count({Kind::GlobalBlock, reinterpret_cast<std::uintptr_t>(h)})) {
    release(Kind::GlobalBlock, h);
    hold(Kind::GlobalBlock, n, "GlobalReAlloc", RET);
  }
  return n;
}

LPVOID(WINAPI *rGlobalLock)(HGLOBAL);
// Locks are not entered in the ledger; handOver reads the count of those still open from the block
// itself.
LPVOID WINAPI hGlobalLock(HGLOBAL h) {
  if (shouldFail("GlobalLock", ERROR_DISCARDED, RET)) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  return rGlobalLock(h);
}

// Windows: GlobalSize may report more than was asked for.
SIZE_T(WINAPI *rGlobalSize)(HGLOBAL);
SIZE_T WINAPI hGlobalSize(HGLOBAL h) {
  SIZE_T n = rGlobalSize(h);
  // A size of 0 is a failure, so it is passed on and does not use up a played call.
  if (n && playing(Windows::RoundedGlobalSize))
    n = static_cast<SIZE_T>(qelvm::test::roundedSize(n));
  return n;
}

HGLOBAL(WINAPI *rGlobalFree)(HGLOBAL);
HGLOBAL WINAPI hGlobalFree(HGLOBAL h) {
  // Freeing null is not counted as a fallible call. Returning the handle is how GlobalFree reports
  // failure.
  if (h && shouldFail("GlobalFree", ERROR_INVALID_HANDLE, RET)) {
    if (g_held.count({Kind::GlobalBlock, reinterpret_cast<std::uintptr_t>(h)})) {
      release(Kind::GlobalBlock, h);
      // The refused block is still allocated, but the library can do no more about it, so it
      // leaves the ledger and is not reported as held. beginLedger frees it later.
      g_abandoned.push_back(h);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return h;
  }
  HGLOBAL r = rGlobalFree(h);
  // GlobalFree returns null on success, so a failed free leaves the entry in place. A null block
  // finds no entry, since hold records none.
  if (!r) release(Kind::GlobalBlock, h);
  return r;
}

LPVOID(WINAPI *rHeapAlloc)(HANDLE, DWORD, SIZE_T);
LPVOID WINAPI hHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (shouldFail("HeapAlloc", ERROR_NOT_ENOUGH_MEMORY, RET)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  LPVOID p = rHeapAlloc(heap, flags, bytes);
  hold(Kind::HeapBlock, p, "HeapAlloc", RET);
  return p;
}

LPVOID(WINAPI *rHeapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T);
// Follows the same rule as hGlobalReAlloc: the entry changes only when a recorded block has moved.
LPVOID WINAPI hHeapReAlloc(HANDLE heap, DWORD flags, LPVOID p, SIZE_T bytes) {
  if (shouldFail("HeapReAlloc", ERROR_NOT_ENOUGH_MEMORY, RET)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  LPVOID n = rHeapReAlloc(heap, flags, p, bytes);
  if (n && n != p && g_held.count({Kind::HeapBlock, reinterpret_cast<std::uintptr_t>(p)})) {
    release(Kind::HeapBlock, p);
    hold(Kind::HeapBlock, n, "HeapReAlloc", RET);
  }
  return n;
}

BOOL(WINAPI *rHeapFree)(HANDLE, DWORD, LPVOID);
// Has no injection, so heap frees are not numbered among the fallible calls.
BOOL WINAPI hHeapFree(HANDLE heap, DWORD flags, LPVOID p) {
  BOOL ok = rHeapFree(heap, flags, p);
  if (ok) release(Kind::HeapBlock, p);
  return ok;
}

// The C runtime's allocator (cdecl).  Failure: null with errno ENOMEM.
void *(__cdecl *rMalloc)(std::size_t);
// The runtime reports through errno, so the error recorded for this injection is 0 and describe
// prints 0.
void *__cdecl hMalloc(std::size_t bytes) {
  if (shouldFail("malloc", 0, RET)) {
    errno = ENOMEM;
    return nullptr;
  }
  void *p = rMalloc(bytes);
  hold(Kind::CrtBlock, p, "malloc", RET);
  return p;
}

void *(__cdecl *rCalloc)(std::size_t, std::size_t);
void *__cdecl hCalloc(std::size_t n, std::size_t size) {
  if (shouldFail("calloc", 0, RET)) {
    errno = ENOMEM;
    return nullptr;
  }
  void *p = rCalloc(n, size);
  hold(Kind::CrtBlock, p, "calloc", RET);
  return p;
}

void *(__cdecl *rRealloc)(void *, std::size_t);
void *__cdecl hRealloc(void *p, std::size_t bytes) {
  // A size of 0 asks for a free rather than for memory, so it is not counted and cannot be
  // refused.
  if (bytes && shouldFail("realloc", 0, RET)) {
    errno = ENOMEM;
    return nullptr;
  }
  void *n = rRealloc(p, bytes);
  // With bytes nonzero and a null result the old block is still valid and stays held. In the other
  // cases it is gone: realloc(p, 0) returning null releases p and records nothing, while a
  // returned block, even at the same address, is entered anew with this call's site.
  if ((n || bytes == 0) && p) release(Kind::CrtBlock, p);
  if (n) hold(Kind::CrtBlock, n, "realloc", RET);
  return n;
}

void(__cdecl *rFree)(void *);
void __cdecl hFree(void *p) {
  // free reports no result, so there is nothing to wait for before releasing.
  release(Kind::CrtBlock, p);
  rFree(p);
}

// Files: opens refused (access denied), reads failing as a device fault,
// writes and copies as a full disk, positioning and cutting as seek and
// write faults, moves and deletes as a sharing violation, second names as
// a volume without them, temporary names as a write-protected directory.
HANDLE(WINAPI *rCreateFileA)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
HANDLE WINAPI hCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                           DWORD disposition, DWORD attributes, HANDLE tmpl) {
  if (shouldFail("CreateFileA", ERROR_ACCESS_DENIED, RET)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // The flag says whether the contents are wanted: an open with access 0, which asks just for
  // attributes, passes false. An injected failure comes first and returns before the played
  // behaviour is consulted.
  if (qelvm::test::refusesOpen(g_played, (access & (GENERIC_READ | GENERIC_WRITE)) != 0)) {
    SetLastError(qelvm::test::kBusyError);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = rCreateFileA(name, access, share, sa, disposition, attributes, tmpl);
  if (h != INVALID_HANDLE_VALUE) hold(Kind::FileHandle, h, "CreateFileA", RET);
  return h;
}

BOOL(WINAPI *rCloseHandle)(HANDLE);
BOOL WINAPI hCloseHandle(HANDLE h) {
  BOOL ok = rCloseHandle(h);
  // CloseHandle also closes handles of other kinds; those have no entry and release ignores them.
  // A failed close keeps its entry.
  if (ok) release(Kind::FileHandle, h);
  return ok;
}

BOOL(WINAPI *rReadFile)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
BOOL WINAPI hReadFile(HANDLE h, LPVOID buf, DWORD n, LPDWORD done, LPOVERLAPPED ov) {
  if (shouldFail("ReadFile", ERROR_READ_FAULT, RET)) {
    // The count is cleared too, so a caller that checks it instead of the result sees that nothing
    // was read.
    if (done) *done = 0;
    SetLastError(ERROR_READ_FAULT);
    return FALSE;
  }
  return rReadFile(h, buf, n, done, ov);
}

BOOL(WINAPI *rWriteFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
BOOL WINAPI hWriteFile(HANDLE h, LPCVOID buf, DWORD n, LPDWORD done, LPOVERLAPPED ov) {
  if (shouldFail("WriteFile", ERROR_DISK_FULL, RET)) {
    if (done) *done = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  // Overlapped writes take their position from the OVERLAPPED structure rather than from the file
  // pointer, so they go straight to the real function.
  if (!ov && playing(Windows::ZeroFillingWrites)) {
    FileKey key;
    unsigned long long length = 0;
    // Length and pointer are read before the write because the write changes both. In a file of
    // 100 bytes with the pointer at 300, writing 10 bytes passes length 100, position 300 and
    // count 10, which shows the gap of 200.
    const bool known = fileOf(h, key, length);
    const unsigned long long at = pointerOf(h);
    DWORD put = 0;
    BOOL ok = rWriteFile(h, buf, n, &put, ov);
    if (done) *done = put;
    // Recorded with the count really written, even if the call failed part-way. A file that could
    // not be identified is still written but not recorded.
    if (known) g_written.write(key, length, at, put);
    return ok;
  }
  return rWriteFile(h, buf, n, done, ov);
}

DWORD(WINAPI *rSetFilePointer)(HANDLE, LONG, PLONG, DWORD);
DWORD WINAPI hSetFilePointer(HANDLE h, LONG lo, PLONG hi, DWORD method) {
  if (shouldFail("SetFilePointer", ERROR_SEEK, RET)) {
    SetLastError(ERROR_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // Applies only to callers that pass no high word. Each such call takes a played count, whether
  // or not its target fits.
  if (!hi && playing(Windows::SeekNeedsHighWord)) {
    // Windows: without a high word, a position that does not fit in 32 bits
    // is refused and the pointer stays.
    long long base = 0;
    if (method == FILE_CURRENT) {
      base = static_cast<long long>(pointerOf(h));
    } else if (method == FILE_END) {
      LARGE_INTEGER size = {};
      GetFileSizeEx(h, &size);
      base = size.QuadPart;
    }
    // The limit is the largest 32-bit position. From 0xFFFFFFF0, moving on by 0x20 gives
    // 0x100000010 and is refused. From the start of the file the base is 0 and a signed 32-bit
    // distance cannot exceed the limit. Negative targets are left to the real function.
    if (base + lo > 0xFFFFFFFFLL) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
  }
  return rSetFilePointer(h, lo, hi, method);
}

BOOL(WINAPI *rSetFilePointerEx)(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD);
BOOL WINAPI hSetFilePointerEx(HANDLE h, LARGE_INTEGER to, PLARGE_INTEGER at, DWORD method) {
  if (shouldFail("SetFilePointerEx", ERROR_SEEK, RET)) {
    SetLastError(ERROR_SEEK);
    return FALSE;
  }
  return rSetFilePointerEx(h, to, at, method);
}

BOOL(WINAPI *rSetEndOfFile)(HANDLE);
BOOL WINAPI hSetEndOfFile(HANDLE h) {
  if (shouldFail("SetEndOfFile", ERROR_WRITE_FAULT, RET)) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  // Takes the old length and the new end before the cut, as hWriteFile does before a write, but
  // records them only on success, since a failed call has moved no end.
  if (playing(Windows::ZeroFillingWrites)) {
    FileKey key;
    unsigned long long length = 0;
    const bool known = fileOf(h, key, length);
    const unsigned long long at = pointerOf(h);
    BOOL ok = rSetEndOfFile(h);
    if (ok && known) g_written.end(key, length, at);
    return ok;
  }
  return rSetEndOfFile(h);
}

BOOL(WINAPI *rMoveFileA)(LPCSTR, LPCSTR);
BOOL WINAPI hMoveFileA(LPCSTR from, LPCSTR to) {
  if (shouldFail("MoveFileA", ERROR_SHARING_VIOLATION, RET)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // acrossVolumes is asked first because playing takes a count: a move within one volume must not
  // use up a played call.
  if (acrossVolumes(from, to) && playing(Windows::MoveAcrossVolumes)) {
    // Windows: a copy, then a source that cannot be removed.
    if (!CopyFileA(from, to, TRUE)) return FALSE;
    // At this point both files exist and the call still reports failure. If the copy itself
    // failed, its own last error is what the caller sees.
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return rMoveFileA(from, to);
}

BOOL(WINAPI *rMoveFileExA)(LPCSTR, LPCSTR, DWORD);
BOOL WINAPI hMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  if (shouldFail("MoveFileExA", ERROR_SHARING_VIOLATION, RET)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (acrossVolumes(from, to) && playing(Windows::MoveAcrossVolumes)) {
    // Windows: refused without leave to copy; with it, the source copied
    // over the target in place, then a source that cannot be removed.
    if (!(flags & MOVEFILE_COPY_ALLOWED)) {
      SetLastError(ERROR_NOT_SAME_DEVICE);
      return FALSE;
    }
    // The two functions state the rule in opposite ways: MOVEFILE_REPLACE_EXISTING allows
    // overwriting, while CopyFileA's last argument forbids it, hence the negation.
    if (!CopyFileA(from, to, !(flags & MOVEFILE_REPLACE_EXISTING))) return FALSE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return rMoveFileExA(from, to, flags);
}

BOOL(WINAPI *rCopyFileA)(LPCSTR, LPCSTR, BOOL);
BOOL WINAPI hCopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  // Refused before anything is copied, so an existing target keeps its contents.
  if (shouldFail("CopyFileA", ERROR_DISK_FULL, RET)) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return rCopyFileA(from, to, failIfExists);
}

// As a volume without second names (FAT) refuses it.
BOOL(WINAPI *rCreateHardLinkA)(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES);
BOOL WINAPI hCreateHardLinkA(LPCSTR name, LPCSTR existing, LPSECURITY_ATTRIBUTES sa) {
  if (shouldFail("CreateHardLinkA", ERROR_INVALID_FUNCTION, RET)) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  return rCreateHardLinkA(name, existing, sa);
}

BOOL(WINAPI *rDeleteFileA)(LPCSTR);
BOOL WINAPI hDeleteFileA(LPCSTR name) {
  if (shouldFail("DeleteFileA", ERROR_SHARING_VIOLATION, RET)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  return rDeleteFileA(name);
}

UINT(WINAPI *rGetTempFileNameA)(LPCSTR, LPCSTR, UINT, LPSTR);
UINT WINAPI hGetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR out) {
  if (shouldFail("GetTempFileNameA", ERROR_WRITE_PROTECT, RET)) {
    SetLastError(ERROR_WRITE_PROTECT);
    return 0;
  }
  if (unique == 0 && playing(Windows::TempNameWithoutFile)) {
    // Windows, on a volume out of free entries: a number, but no file.
    // A given number only forms the name.
    static UINT next = 0xB000;
    // Given a nonzero number, GetTempFileNameA forms a name without creating a file or checking
    // for one. The loop therefore skips names already taken, for at most 64 tries, and stops at
    // once on a failure. The counter is static, so a second call starts past the first one's name.
    UINT got = 0;
    for (int tries = 0; tries < 64; ++tries) {
      got = rGetTempFileNameA(dir, prefix, next++, out);
      if (!got || GetFileAttributesA(out) == INVALID_FILE_ATTRIBUTES) break;
    }
    return got;
  }
  return rGetTempFileNameA(dir, prefix, unique, out);
}

HANDLE(WINAPI *rFindFirstFileA)(LPCSTR, LPWIN32_FIND_DATAA);
HANDLE WINAPI hFindFirstFileA(LPCSTR name, LPWIN32_FIND_DATAA data) {
  // Searches are not injected, but their handles are held until hFindClose.
  HANDLE h = rFindFirstFileA(name, data);
  if (h != INVALID_HANDLE_VALUE) hold(Kind::FindHandle, h, "FindFirstFileA", RET);
  if (h != INVALID_HANDLE_VALUE && data && playing(Windows::StaleDirectoryEntry)) {
    // The full name is the key, so one file found through different relative names shares one
    // record. Only the size and last-write time are replaced; the other fields stay as the real
    // search filled them.
    const EntryFacts seen = g_entries.report(
        lowerFullPath(name),
        EntryFacts{data->nFileSizeHigh, data->nFileSizeLow, data->ftLastWriteTime});
    data->nFileSizeHigh = seen.sizeHigh;
    data->nFileSizeLow = seen.sizeLow;
    data->ftLastWriteTime = seen.lastWrite;
  }
  return h;
}

BOOL(WINAPI *rFindClose)(HANDLE);
BOOL WINAPI hFindClose(HANDLE h) {
  BOOL ok = rFindClose(h);
  if (ok) release(Kind::FindHandle, h);
  return ok;
}

// Times: a file's own last-write time, and the conversions to and from
// local time, which a clock change moves.
BOOL(WINAPI *rGetFileTime)(HANDLE, LPFILETIME, LPFILETIME, LPFILETIME);
BOOL WINAPI hGetFileTime(HANDLE h, LPFILETIME created, LPFILETIME accessed, LPFILETIME written) {
  BOOL ok = rGetFileTime(h, created, accessed, written);
  BY_HANDLE_FILE_INFORMATION info;
  // The caller may pass null for times it does not want, so the pointer is tested before use.
  if (ok && written && playing(Windows::FrozenWriteTime) && GetFileInformationByHandle(h, &info)) {
    FileKey key{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    *written = g_frozen.report(key, *written);
  }
  // Applied after the frozen time so that both can be played together: g_frozen is given the time
  // before the FAT rule changes it.
  if (ok && written && isPlayed(Windows::FatVolumes))
    *written = fileTimeOf(qelvm::test::fatLastWrite(ticksOf(*written), g_played));
  return ok;
}

BOOL(WINAPI *rGetVolumeInformationA)(LPCSTR, LPSTR, DWORD, LPDWORD, LPDWORD, LPDWORD, LPSTR, DWORD);
BOOL WINAPI hGetVolumeInformationA(LPCSTR root, LPSTR label, DWORD labelSize, LPDWORD serial,
                                   LPDWORD longest, LPDWORD flags, LPSTR fileSystem,
                                   DWORD fileSystemSize) {
  BOOL ok = rGetVolumeInformationA(root, label, labelSize, serial, longest, flags, fileSystem,
                                   fileSystemSize);
  // The strict comparison leaves room for the terminator: "FAT" needs a buffer of at least 4. In a
  // smaller one the real name stays.
  if (ok && fileSystem && fileSystemSize > g_fileSystem.size() && isPlayed(Windows::FatVolumes)) {
    std::strcpy(fileSystem, g_fileSystem.c_str());
  }
  return ok;
}

BOOL(WINAPI *rFileTimeToLocalFileTime)(const FILETIME *, LPFILETIME);
BOOL WINAPI hFileTimeToLocalFileTime(const FILETIME *utc, LPFILETIME local) {
  BOOL ok = rFileTimeToLocalFileTime(utc, local);
  // The shift is added here and subtracted in hLocalFileTimeToFileTime, so a time taken to local
  // and back under the same shift returns to where it began.
  if (ok) shiftTime(local, qelvm::test::clockShift(g_played));
  return ok;
}

BOOL(WINAPI *rLocalFileTimeToFileTime)(const FILETIME *, LPFILETIME);
BOOL WINAPI hLocalFileTimeToFileTime(const FILETIME *local, LPFILETIME utc) {
  BOOL ok = rLocalFileTimeToFileTime(local, utc);
  if (ok) shiftTime(utc, -qelvm::test::clockShift(g_played));
  return ok;
}

// Disks and network connections: ShareThroughDrive.
char letterOf(LPCSTR local) {
  // Evaluated left to right, so an empty string stops at isalpha and local[1] is not read. "X:"
  // and "X:\dir" both give 'x'; a share name or null gives 0.
  if (!local || !std::isalpha(static_cast<unsigned char>(local[0])) || local[1] != ':') return 0;
  return static_cast<char>(std::tolower(static_cast<unsigned char>(local[0])));
}

bool isShareRoot(LPCSTR root) { return root && root[0] == '\\' && root[1] == '\\'; }

BOOL(WINAPI *rGetDiskFreeSpaceA)(LPCSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD);
BOOL WINAPI hGetDiskFreeSpaceA(LPCSTR root, LPDWORD spc, LPDWORD bps, LPDWORD freeC,
                               LPDWORD total) {
  if (isPlayed(Windows::ShareThroughDrive)) {
    if (isShareRoot(root)) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    // letterOf gives 0 for a root without a letter, and playConnection does not insert 0, so such
    // roots fall through to the real call.
    if (g_connected.count(letterOf(root))) {
      return rGetDiskFreeSpaceA(g_measuredAs.c_str(), spc, bps, freeC, total);
    }
  }
  return rGetDiskFreeSpaceA(root, spc, bps, freeC, total);
}

// A connection played: made (remembered when persistent), or refused for a
// letter in use or remembered.
DWORD playConnection(LPCSTR local, bool persistent) {
  // Connections are tested before remembered letters, so a letter that is both gives
  // ERROR_ALREADY_ASSIGNED. The results are returned as codes and the last error is not set, as
  // with the WNet functions this stands in for.
  const char letter = letterOf(local);
  if (!letter) return ERROR_BAD_DEVICE;
  if (g_connected.count(letter)) return ERROR_ALREADY_ASSIGNED;
  if (g_remembered.count(letter)) return ERROR_DEVICE_ALREADY_REMEMBERED;
  g_connected.insert(letter);
  if (persistent) g_remembered.insert(letter);
  return NO_ERROR;
}

DWORD playCancel(LPCSTR name, DWORD flags) {
  const char letter = letterOf(name);
  if (!g_connected.erase(letter)) return ERROR_NOT_CONNECTED;
  // Without the flag the letter stays remembered: connect X: persistently, cancel with flags 0,
  // and the next connection to X: is refused with ERROR_DEVICE_ALREADY_REMEMBERED.
  if (flags & CONNECT_UPDATE_PROFILE) g_remembered.erase(letter);
  return NO_ERROR;
}

DWORD(WINAPI *rWNetAddConnectionA)(LPCSTR, LPCSTR, LPCSTR);
DWORD WINAPI hWNetAddConnectionA(LPCSTR remote, LPCSTR password, LPCSTR local) {
  // This older function takes no flags and makes lasting connections, hence true.
  if (isPlayed(Windows::ShareThroughDrive)) return playConnection(local, true);
  return rWNetAddConnectionA(remote, password, local);
}

DWORD(WINAPI *rWNetAddConnection2A)(LPNETRESOURCEA, LPCSTR, LPCSTR, DWORD);
DWORD WINAPI hWNetAddConnection2A(LPNETRESOURCEA resource, LPCSTR password, LPCSTR user,
                                  DWORD flags) {
  if (isPlayed(Windows::ShareThroughDrive)) {
    // A null resource becomes a null name, which playConnection answers with ERROR_BAD_DEVICE.
    return playConnection(resource ? resource->lpLocalName : nullptr,
                          (flags & CONNECT_UPDATE_PROFILE) != 0);
  }
  return rWNetAddConnection2A(resource, password, user, flags);
}

DWORD(WINAPI *rWNetCancelConnectionA)(LPCSTR, BOOL);
DWORD WINAPI hWNetCancelConnectionA(LPCSTR name, BOOL force) {
  // Passes no flags, so the letter is disconnected but stays remembered.
  if (isPlayed(Windows::ShareThroughDrive)) return playCancel(name, 0);
  return rWNetCancelConnectionA(name, force);
}

DWORD(WINAPI *rWNetCancelConnection2A)(LPCSTR, DWORD, BOOL);
DWORD WINAPI hWNetCancelConnection2A(LPCSTR name, DWORD flags, BOOL force) {
  if (isPlayed(Windows::ShareThroughDrive)) return playCancel(name, flags);
  return rWNetCancelConnection2A(name, flags, force);
}

// The C runtime's text files (the start-up script): an open refused, a
// line read failing as a read error.
FILE *(__cdecl *rFopen)(const char *, const char *);
FILE *__cdecl hFopen(const char *name, const char *mode) {
  if (shouldFail("fopen", 0, RET)) {
    errno = EACCES;
    return nullptr;
  }
  FILE *f = rFopen(name, mode);
  // Shares its kind with CreateFileA handles, so both are listed as file handles; hFclose must
  // release under the same kind.
  hold(Kind::FileHandle, f, "fopen", RET);
  return f;
}

char *(__cdecl *rFgets)(char *, int, FILE *);
char *__cdecl hFgets(char *line, int room, FILE *f) {
  // The stream is not touched, so the failure shows only in the null result and errno, and the
  // line buffer keeps its old contents.
  if (shouldFail("fgets", 0, RET)) {
    errno = EIO;
    return nullptr;
  }
  return rFgets(line, room, f);
}

int(__cdecl *rFclose)(FILE *);
int __cdecl hFclose(FILE *f) {
  // fclose gives up the stream even when it reports an error, so the release does not depend on
  // its result.
  release(Kind::FileHandle, f);
  return rFclose(f);
}

// Registry: these return their error instead of setting the last error.
LONG(WINAPI *rRegCreateKeyExA)
(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD);
LONG WINAPI hRegCreateKeyExA(HKEY root, LPCSTR sub, DWORD reserved, LPSTR cls, DWORD options,
                             REGSAM sam, LPSECURITY_ATTRIBUTES sa, PHKEY out, LPDWORD disp) {
  if (shouldFail("RegCreateKeyExA", ERROR_ACCESS_DENIED, RET)) return ERROR_ACCESS_DENIED;
  LONG r = rRegCreateKeyExA(root, sub, reserved, cls, options, sam, sa, out, disp);
  // The key is read from the caller's variable only after success, when the function has filled it
  // in.
  if (r == ERROR_SUCCESS && out) hold(Kind::RegKey, *out, "RegCreateKeyExA", RET);
  return r;
}

LONG(WINAPI *rRegOpenKeyExA)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
LONG WINAPI hRegOpenKeyExA(HKEY root, LPCSTR sub, DWORD options, REGSAM sam, PHKEY out) {
  if (shouldFail("RegOpenKeyExA", ERROR_ACCESS_DENIED, RET)) return ERROR_ACCESS_DENIED;
  LONG r = rRegOpenKeyExA(root, sub, options, sam, out);
  if (r == ERROR_SUCCESS && out) hold(Kind::RegKey, *out, "RegOpenKeyExA", RET);
  return r;
}

LONG(WINAPI *rRegQueryValueExA)(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
LONG WINAPI hRegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                              LPDWORD size) {
  // A transient refusal, not "no such value": a reader must not take it
  // for a missing value.
  if (shouldFail("RegQueryValueExA", ERROR_ACCESS_DENIED, RET)) return ERROR_ACCESS_DENIED;
  return rRegQueryValueExA(key, name, reserved, type, data, size);
}

LONG(WINAPI *rRegSetValueExA)(HKEY, LPCSTR, DWORD, DWORD, const BYTE *, DWORD);
LONG WINAPI hRegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data,
                            DWORD size) {
  if (shouldFail("RegSetValueExA", ERROR_ACCESS_DENIED, RET)) return ERROR_ACCESS_DENIED;
  return rRegSetValueExA(key, name, reserved, type, data, size);
}

LONG(WINAPI *rRegCloseKey)(HKEY);
LONG WINAPI hRegCloseKey(HKEY key) {
  LONG r = rRegCloseKey(key);
  if (r == ERROR_SUCCESS) release(Kind::RegKey, key);
  return r;
}

// Clipboard: held by another program; data refused.
BOOL(WINAPI *rOpenClipboard)(HWND);
BOOL WINAPI hOpenClipboard(HWND owner) {
  if (shouldFail("OpenClipboard", ERROR_ACCESS_DENIED, RET)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (playing(Windows::BusyClipboard)) {
    SetLastError(qelvm::test::kBusyClipboardError);
    return FALSE;
  }
  BOOL ok = rOpenClipboard(owner);
  // The clipboard has no handle of its own, so the constant 1 serves as its value; 0 would be
  // ignored by hold. hCloseClipboard must use the same constant.
  if (ok) hold(Kind::Clipboard, reinterpret_cast<void *>(1), "OpenClipboard", RET);
  return ok;
}

BOOL(WINAPI *rCloseClipboard)();
BOOL WINAPI hCloseClipboard() {
  BOOL ok = rCloseClipboard();
  if (ok) release(Kind::Clipboard, reinterpret_cast<void *>(1));
  return ok;
}

HANDLE(WINAPI *rSetClipboardData)(UINT, HANDLE);
HANDLE WINAPI hSetClipboardData(UINT format, HANDLE data) {
  if (shouldFail("SetClipboardData", ERROR_CLIPBOARD_NOT_OPEN, RET)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  HANDLE r = rSetClipboardData(format, data);
  if (r) release(Kind::GlobalBlock, data);  // the clipboard owns it now
  return r;
}

HANDLE(WINAPI *rGetClipboardData)(UINT);
HANDLE WINAPI hGetClipboardData(UINT format) {
  if (shouldFail("GetClipboardData", ERROR_CLIPBOARD_NOT_OPEN, RET)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  // The returned handle still belongs to the clipboard, so it is not entered as something the
  // library must free.
  return rGetClipboardData(format);
}

// Modules: not found.
HMODULE(WINAPI *rLoadLibraryExA)(LPCSTR, HANDLE, DWORD);
HMODULE WINAPI hLoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  if (shouldFail("LoadLibraryExA", ERROR_MOD_NOT_FOUND, RET)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE m = rLoadLibraryExA(name, file, flags);
  // Loading a module that is already loaded returns the same handle and adds a second entry,
  // matching the rule that each load needs its own FreeLibrary.
  hold(Kind::Module, m, "LoadLibraryExA", RET);
  return m;
}

HMODULE(WINAPI *rLoadLibraryA)(LPCSTR);
HMODULE WINAPI hLoadLibraryA(LPCSTR name) {
  if (shouldFail("LoadLibraryA", ERROR_MOD_NOT_FOUND, RET)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE m = rLoadLibraryA(name);
  hold(Kind::Module, m, "LoadLibraryA", RET);
  return m;
}

BOOL(WINAPI *rFreeLibrary)(HMODULE);
BOOL WINAPI hFreeLibrary(HMODULE m) {
  BOOL ok = rFreeLibrary(m);
  if (ok) release(Kind::Module, m);
  return ok;
}

#undef RET

// ---- 3. The hook table -----------------------------------------------------------

struct Hook {
  // Compared exactly, case included, with the import's name.
  const char *name;
  void *hook;
  // Points at the r... variable through which the hook reaches the real function; it is filled
  // when the hook is installed.
  void **real;
};

// The casts erase the function types, so the compiler cannot check that the hook and its pointer
// match the named import. A wrong signature or calling convention would show up only when the
// library makes the call.
#define HOOK(name, h, r) \
  { name, reinterpret_cast<void *>(h), reinterpret_cast<void **>(&r) }
// Imports not listed here keep their own address. A new hook needs its r... pointer, its function
// and a line in this table.
const Hook kHooks[] = {
    HOOK("GlobalAlloc", hGlobalAlloc, rGlobalAlloc),
    HOOK("GlobalReAlloc", hGlobalReAlloc, rGlobalReAlloc),
    HOOK("GlobalLock", hGlobalLock, rGlobalLock),
    HOOK("GlobalFree", hGlobalFree, rGlobalFree),
    HOOK("GlobalSize", hGlobalSize, rGlobalSize),
    HOOK("HeapAlloc", hHeapAlloc, rHeapAlloc),
    HOOK("HeapReAlloc", hHeapReAlloc, rHeapReAlloc),
    HOOK("HeapFree", hHeapFree, rHeapFree),
    HOOK("malloc", hMalloc, rMalloc),
    HOOK("calloc", hCalloc, rCalloc),
    HOOK("realloc", hRealloc, rRealloc),
    HOOK("free", hFree, rFree),
    HOOK("CreateFileA", hCreateFileA, rCreateFileA),
    HOOK("CloseHandle", hCloseHandle, rCloseHandle),
    HOOK("ReadFile", hReadFile, rReadFile),
    HOOK("WriteFile", hWriteFile, rWriteFile),
    HOOK("SetFilePointer", hSetFilePointer, rSetFilePointer),
    HOOK("SetFilePointerEx", hSetFilePointerEx, rSetFilePointerEx),
    HOOK("SetEndOfFile", hSetEndOfFile, rSetEndOfFile),
    HOOK("MoveFileA", hMoveFileA, rMoveFileA),
    HOOK("MoveFileExA", hMoveFileExA, rMoveFileExA),
    HOOK("CopyFileA", hCopyFileA, rCopyFileA),
    HOOK("CreateHardLinkA", hCreateHardLinkA, rCreateHardLinkA),
    HOOK("DeleteFileA", hDeleteFileA, rDeleteFileA),
    HOOK("GetTempFileNameA", hGetTempFileNameA, rGetTempFileNameA),
    HOOK("FindFirstFileA", hFindFirstFileA, rFindFirstFileA),
    HOOK("FindClose", hFindClose, rFindClose),
    HOOK("GetFileTime", hGetFileTime, rGetFileTime),
    HOOK("GetVolumeInformationA", hGetVolumeInformationA, rGetVolumeInformationA),
    HOOK("FileTimeToLocalFileTime", hFileTimeToLocalFileTime, rFileTimeToLocalFileTime),
    HOOK("LocalFileTimeToFileTime", hLocalFileTimeToFileTime, rLocalFileTimeToFileTime),
    HOOK("GetDiskFreeSpaceA", hGetDiskFreeSpaceA, rGetDiskFreeSpaceA),
    HOOK("WNetAddConnectionA", hWNetAddConnectionA, rWNetAddConnectionA),
    HOOK("WNetAddConnection2A", hWNetAddConnection2A, rWNetAddConnection2A),
    HOOK("WNetCancelConnectionA", hWNetCancelConnectionA, rWNetCancelConnectionA),
    HOOK("WNetCancelConnection2A", hWNetCancelConnection2A, rWNetCancelConnection2A),
    HOOK("fopen", hFopen, rFopen),
    HOOK("fgets", hFgets, rFgets),
    HOOK("fclose", hFclose, rFclose),
    HOOK("RegCreateKeyExA", hRegCreateKeyExA, rRegCreateKeyExA),
    HOOK("RegOpenKeyExA", hRegOpenKeyExA, rRegOpenKeyExA),
    HOOK("RegQueryValueExA", hRegQueryValueExA, rRegQueryValueExA),
    HOOK("RegSetValueExA", hRegSetValueExA, rRegSetValueExA),
    HOOK("RegCloseKey", hRegCloseKey, rRegCloseKey),
    HOOK("OpenClipboard", hOpenClipboard, rOpenClipboard),
    HOOK("CloseClipboard", hCloseClipboard, rCloseClipboard),
    HOOK("SetClipboardData", hSetClipboardData, rSetClipboardData),
    HOOK("GetClipboardData", hGetClipboardData, rGetClipboardData),
    HOOK("LoadLibraryExA", hLoadLibraryExA, rLoadLibraryExA),
    HOOK("LoadLibraryA", hLoadLibraryA, rLoadLibraryA),
    HOOK("FreeLibrary", hFreeLibrary, rFreeLibrary),
};
#undef HOOK

const Hook *findHook(const char *name) {
  for (const Hook &h : kHooks)
    if (std::strcmp(h.name, name) == 0) return &h;
  return nullptr;
}

}  // namespace

std::vector<std::string> installHooks(HMODULE module) {
  // Set before any slot changes, so that siteOf has its base by the time a hook runs.
  setHookedModule(module);
  std::vector<std::string> names;
  // Each matching slot gets the hook, and the address it held becomes the real function. Install
  // once per module: on a second pass the slot already holds the hook, which would be stored as
  // the real function and then call itself without end.
  forEachImport(module, [&](const ImportSlot &s) {
    const Hook *h = findHook(s.name);
    if (!h) return;
    *h->real = writeSlot(s.slot, h->hook);
    names.push_back(s.name);
  });
  return names;
}

// For callers that bind imports themselves: stores the real address and returns what to bind in
// its place, or the real address if there is no hook. It does not set the module, so call
// setHookedModule as well for usable sites.
void *hookFor(const char *name, void *real) {
  const Hook *h = findHook(name);
  if (!h) return real;
  *h->real = real;
  return h->hook;
}

void setHookedModule(HMODULE module) { g_module = module; }

// ---- 4. Arming, reporting, the ledger ----------------------------------------------

void arm(long n, const char *only, bool persistent) {
  // Everything from the previous run is cleared, including the calls set by failAlso and
  // endBefore, so those two must be called after arm.
  g_persistent = persistent;
  g_target = n;
  g_calls = 0;
  g_hasFired = false;
  g_fired = Fired{};
  g_failed.clear();
  g_also.clear();
  g_endBefore = 0;
  // The caller's list has no outer commas and no spaces: "ReadFile,WriteFile" becomes
  // ",ReadFile,WriteFile,". Null or empty means all imports.
  g_only = (only && *only) ? std::string(",") + only + "," : std::string();
  g_counting = true;
}

void failAlso(long m) { g_also.insert(m); }

void endBefore(long n) { g_endBefore = n; }

void disarm() { g_counting = false; }

// Still readable after disarm. A run armed with 0 and the same filter gives the number of calls
// that can be made to fail one after another.
long fallibleCalls() { return g_calls; }

// Points into shared state that the next arm resets; copy it if it must outlast the run.
const Fired *fired() { return g_hasFired ? &g_fired : nullptr; }

bool failedSince(long before, const char *import) {
  // The comparison is strict, so a value taken from fallibleCalls() before an operation excludes
  // earlier calls: with 5, only failures from call 6 on are considered.
  for (const auto &[call, name] : g_failed)
    if (call > before && std::strcmp(name, import) == 0) return true;
  return false;
}

std::string describe(const Fired &f) {
  // For example, "WriteFile (fallible call 7, error 112, from QELVM32+0x1a2b)". snprintf cuts
  // longer text to fit.
  char text[160];
  std::snprintf(text, sizeof text, "%s (fallible call %ld, error %lu, from QELVM32+0x%x)", f.import,
                f.call, static_cast<unsigned long>(f.error), f.site);
  return text;
}

void beginLedger() {
  g_held.clear();
  // Freed through the real function, so the clean-up is neither counted nor refused. The list can
  // have entries only after hGlobalFree has run, so the pointer is set by then.
  for (HGLOBAL h : g_abandoned) rGlobalFree(h);
  g_abandoned.clear();
  // Whatever was held before is forgotten, and its later release finds no entry and is ignored.
  g_recording = true;
}

std::vector<std::string> heldResources(bool includeCrt) {
  // Indexed by the numeric value of Kind, so the order and number of names must follow that
  // enumeration.
  static const char *const kNames[] = {"global block", "C runtime block", "heap block",
                                       "file handle",  "search handle",   "registry key",
                                       "module",       "open clipboard"};
  std::vector<std::string> out;
  // The map's order groups the lines by kind and then by value. A resource acquired twice gives
  // two lines.
  for (const auto &[key, entries] : g_held) {
    if (!includeCrt && key.first == Kind::CrtBlock) continue;
    for (const Entry &e : entries) {
      char text[160];
      std::snprintf(text, sizeof text, "%s 0x%lx from %s at QELVM32+0x%x",
                    kNames[static_cast<int>(key.first)], static_cast<unsigned long>(key.second),
                    e.import, e.site);
      out.push_back(text);
    }
  }
  return out;
}

unsigned handOver(HGLOBAL block) {
  // The block now belongs to the caller, so it no longer counts as held by the library. The caller
  // has to free it.
  release(Kind::GlobalBlock, block);
  // The low byte of GlobalFlags is the lock count, so a nonzero result means that locks were left
  // open on the block.
  return GlobalFlags(block) & GMEM_LOCKCOUNT;
}

void play(Windows behaviour, long calls, const std::string &detail) {
  g_played.play(behaviour, calls);
  // Starting a behaviour clears the state it keeps, so observations from an earlier run do not
  // carry over. Behaviours without state of their own fall to the default.
  switch (behaviour) {
    case Windows::StaleDirectoryEntry: g_entries.clear(); break;
    case Windows::FrozenWriteTime: g_frozen.clear(); break;
    case Windows::FatVolumes: g_fileSystem = detail.empty() ? qelvm::test::kFat : detail; break;
    case Windows::MoveAcrossVolumes:
      g_otherVolume = lowerFullPath(detail.c_str());
      // acrossVolumes relies on the closing backslash: "D:\Other" is stored as "d:\other\". The
      // test for empty comes first because back() on an empty string is undefined.
      if (g_otherVolume.empty() || g_otherVolume.back() != '\\') g_otherVolume += '\\';
      break;
    case Windows::ZeroFillingWrites: g_written.clear(); break;
    case Windows::ShareThroughDrive:
      g_measuredAs = detail;
      g_connected.clear();
      g_remembered.clear();
      break;
    default: break;
  }
}

// Ends the behaviours but leaves the state they gathered, so the three queries below still answer
// afterwards.
void stopPlaying() { g_played.stop(); }

unsigned long long diskBytesWritten() { return g_written.diskBytes(); }

int connectedDrives() { return static_cast<int>(g_connected.size()); }
int rememberedConnections() { return static_cast<int>(g_remembered.size()); }

}  // namespace rel
