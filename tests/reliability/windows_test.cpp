// What the library meets on real Windows where Wine behaves otherwise,
// played to the library through its import hooks (faults.h, "Playing
// Windows behaviours"): each case shows a behaviour the library must
// survive there.
//
//   1. A file another program writes and keeps open
//   2. A clock change to or from daylight saving time
//   3. Lengths beyond 4 GiB
//   4. Temporary names without a file
//   5. A clipboard held for a moment by another program
//   6. Block sizes larger than asked for
//   7. Writes beyond what was written
//   8. Moves across volumes
//   9. A share measured through a drive letter
//  10. A file held for a moment after its close
#include <cctype>
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "qelvm32.h"
#include "reliability/faults.h"
#include "reliability/sweep.h"
#include "support/status.h"

namespace {

using rel::Windows;

class OnWindows : public qelvm::test::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    ASSERT_NE(rel::hookedLibrary(), nullptr);
  }
  void TearDown() override {
    rel::stopPlaying();
    Scratch::TearDown();
  }

  // Another program opens the file, writes `bytes` at its end, moves its
  // last-write time `seconds` on, and keeps its handle open (close it with
  // CloseHandle).
  static HANDLE keepWriting(const std::string &path, const std::string &bytes, int seconds) {
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    SetFilePointer(h, 0, nullptr, FILE_END);
    EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
    moveWriteTime(h, seconds);
    return h;
  }

  // A native file opened in mode 300 (others may write it too) and
  // detached at once, its handle given up.
  FileSpec detached(const std::string &name, const std::string &bytes) {
    writeFile(path(name), bytes);
    setLocalWriteTime(path(name), SYSTEMTIME{2001, 5, 0, 6, 7, 8, 10, 0});
    FileSpec spec = nativeSpec(path(name));
    EXPECT_STATUS(FMOpen(&spec, FM_MODE_SHAREWRITE), VME_OK);
    spec.flags |= FSF_DETACHED;
    EXPECT_STATUS(FMFlush(&spec), VME_OK);
    EXPECT_EQ(spec.osHandle, 0u);
    return spec;
  }

  // The library looks the file up once, so that the played directory entry
  // keeps the state the file has now.
  static void entryTakenNow(FileSpec &spec) { EXPECT_EQ(FMFileExists(&spec, nullptr), 1); }
};

// ---- 1. A file another program writes and keeps open --------------------------------

// The detached mode's check, the physical size and the write-access check's
// re-stamping read the file itself, not its directory entry.
TEST_F(OnWindows, AChangeByAProgramThatKeepsTheFileOpenIsSeen) {
  FileSpec spec = detached("d.txt", "0123456789");
  rel::play(Windows::StaleDirectoryEntry);
  entryTakenNow(spec);
  HANDLE other = keepWriting(path("d.txt"), "more", 10);
  char buffer[4];
  EXPECT_STATUS(FMRead(&spec, 0, 4, buffer), VME_CHANGED);
  EXPECT_EQ(spec.flags & FSF_OPEN, 0);
  CloseHandle(other);
}

// Windows leaves the last-write time where it was while the writer keeps
// its handle: the detached check sees the change by the file's length, and
// neither a read nor a write goes on as if the file were the same.
TEST_F(OnWindows, AChangeThatLeavesTheTimeIsSeenByTheLength) {
  for (bool write : {false, true}) {
    const std::string name = write ? "w.txt" : "r.txt";
    FileSpec spec = detached(name, "0123456789");
    rel::play(Windows::FrozenWriteTime);
    DosDateTime stamp;
    ASSERT_STATUS(FMTime(&spec, &stamp), VME_OK);  // the time the file keeps from now on
    HANDLE other = keepWriting(path(name), "ten bytes!", 0);
    char bytes[4] = {'a', 'b', 'c', 'd'};
    EXPECT_STATUS(write ? FMWrite(&spec, 10, 4, bytes) : FMRead(&spec, 0, 4, bytes), VME_CHANGED)
        << name;
    EXPECT_EQ(spec.flags & FSF_OPEN, 0) << name;
    CloseHandle(other);
    rel::stopPlaying();
    EXPECT_EQ(readFile(path(name)), "0123456789ten bytes!") << name;
  }
}

TEST_F(OnWindows, PhysicalSizeIsTheFilesOwn) {
  char root[4] = {dir()[0], ':', '\\', 0};
  DWORD spc = 0, bps = 0, freeC, total;
  ASSERT_TRUE(GetDiskFreeSpaceA(root, &spc, &bps, &freeC, &total));
  const VMDWord unit = spc * bps;
  writeFile(path("p.bin"), "small");
  FileSpec spec = nativeSpec(path("p.bin"));
  rel::play(Windows::StaleDirectoryEntry);
  entryTakenNow(spec);
  HANDLE other = keepWriting(path("p.bin"), std::string(unit + 1, 'g'), 0);
  EXPECT_EQ(FMGetPhysSize(&spec), 2 * unit);
  CloseHandle(other);
}

TEST_F(OnWindows, TheWriteAccessCheckKeepsTheNewerTime) {
  writeFile(path("w.bin"), "data");
  setLocalWriteTime(path("w.bin"), SYSTEMTIME{2001, 5, 0, 6, 7, 8, 10, 0});
  FileSpec spec = nativeSpec(path("w.bin"));
  ASSERT_STATUS(FMOpen(&spec, FM_MODE_SHAREWRITE), VME_OK);
  rel::play(Windows::StaleDirectoryEntry);
  entryTakenNow(spec);
  HANDLE other = keepWriting(path("w.bin"), "x", 3600);  // an hour later
  FILETIME before;
  ASSERT_TRUE(GetFileTime(other, nullptr, nullptr, &before));
  EXPECT_STATUS(FMCheckAccess(&spec), VME_OK);
  FILETIME after;
  ASSERT_TRUE(GetFileTime(other, nullptr, nullptr, &after));
  ULARGE_INTEGER b = {{before.dwLowDateTime, before.dwHighDateTime}};
  ULARGE_INTEGER a = {{after.dwLowDateTime, after.dwHighDateTime}};
  EXPECT_LE(b.QuadPart - a.QuadPart, 20000000u) << "re-stamped within the two-second unit";
  CloseHandle(other);
  FMClose(&spec);
}

// ---- 2. A clock change ----------------------------------------------------------------

// An unchanged detached file stays usable when the clock moves to daylight
// saving time; a change made after the clock moved back is still seen.
TEST_F(OnWindows, TheDetachedCheckDoesNotMoveWithTheClock) {
  FileSpec spec = detached("c.txt", "0123456789");
  rel::play(Windows::ClockForward);
  char buffer[4];
  EXPECT_STATUS(FMRead(&spec, 0, 4, buffer), VME_OK);
  EXPECT_STATUS(FMRead(&spec, 4, 4, buffer), VME_OK);
  rel::stopPlaying();
  EXPECT_STATUS(FMRead(&spec, 0, 4, buffer), VME_OK) << "and back at the old bias";

  rel::play(Windows::ClockBack);
  EXPECT_STATUS(FMRead(&spec, 0, 4, buffer), VME_OK);
  HANDLE other = keepWriting(path("c.txt"), "x", 600);  // ten minutes later
  CloseHandle(other);
  EXPECT_STATUS(FMRead(&spec, 0, 4, buffer), VME_CHANGED);
}

// FAT stores local time: once the clock has moved, every file's universal
// time has moved with it.  There an unchanged detached file stays usable
// when the clock moves back, and a change made before it moved forward is
// seen.
TEST_F(OnWindows, OnFatTheDetachedCheckComparesLocalTime) {
  rel::play(Windows::FatVolumes);
  FileSpec spec = detached("autumn.txt", "0123456789");
  rel::play(Windows::ClockBack);
  char buffer[4];
  EXPECT_STATUS(FMRead(&spec, 0, 4, buffer), VME_OK);
  FMClose(&spec);
  rel::stopPlaying();

  rel::play(Windows::FatVolumes);
  spec = detached("spring.txt", "0123456789");
  HANDLE other =
      CreateFileA(path("spring.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(other, "9876", 4, &done, nullptr));  // as long as before
  CloseHandle(other);
  setLocalWriteTime(path("spring.txt"), SYSTEMTIME{2001, 5, 0, 6, 7, 18, 10, 0});  // 10 min later
  rel::play(Windows::ClockForward);
  EXPECT_STATUS(FMRead(&spec, 0, 4, buffer), VME_CHANGED);
}

// ---- 3. Lengths beyond 4 GiB ------------------------------------------------------------

// Where Windows refuses an end query without a high word, the library still
// gives the status of a file beyond its limit.
TEST_F(OnWindows, AFileBeyond4GiBHasNoLength) {
  if (!sparseFile(path("big.bin"), 0x10000000Aull)) GTEST_SKIP() << "no sparse file here";
  FileSpec big = nativeSpec(path("big.bin")), copy = nativeSpec(path("copy.bin"));
  rel::play(Windows::SeekNeedsHighWord);
  EXPECT_EQ(FMGetEOF(&big), 0u);
  EXPECT_STATUS(FMCopy(&big, &copy), VME_FAILED);
  EXPECT_FALSE(exists(path("copy.bin")));
}

// ---- 4. Temporary names without a file --------------------------------------------

// A temporary name counts only when its file is there: otherwise the next
// directory (the program's), then VME_TEMP.
TEST_F(OnWindows, ATemporaryNameWithoutItsFileDoesNotCount) {
  char exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
  std::string exeDir = exe;
  exeDir.erase(exeDir.rfind('\\') + 1);

  FileSpec spec = nativeSpec("");
  rel::play(Windows::TempNameWithoutFile, 1);
  ASSERT_STATUS(FMCreateTempName(&spec), VME_OK);
  EXPECT_EQ(std::string(spec.name).substr(0, exeDir.size()), exeDir);
  EXPECT_TRUE(exists(spec.name));
  DeleteFileA(spec.name);

  FileSpec none = nativeSpec(""), before = none;
  rel::play(Windows::TempNameWithoutFile, 2);
  EXPECT_STATUS(FMCreateTempName(&none), VME_TEMP);
  EXPECT_EQ(std::memcmp(&none, &before, sizeof none), 0);

  rel::play(Windows::TempNameWithoutFile, 1);
  EXPECT_STATUS(FMOpenCreate(&none), VME_TEMP);
  EXPECT_EQ(none.name[0], 0);
}

// ---- 5. A clipboard held for a moment by another program ---------------------------

// The open is tried again, QELVM_CLIPBOARD_TRIES times in all: a clipboard
// busy for fewer tries is opened, one busy for all of them is reported.
TEST_F(OnWindows, ABusyClipboardIsTriedAgainABoundedNumberOfTimes) {
  HWND owner =
      CreateWindowExA(0, "STATIC", "clip", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  const UINT format = RegisterClipboardFormatA(
      ("qelvm windows test " + std::to_string(GetCurrentProcessId())).c_str());
  VMShort id = -1;
  ASSERT_STATUS(CFInstallSFM(&id), VME_OK);
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(block), "busy", 4);
  GlobalUnlock(block);
  ASSERT_NE(SetClipboardData(format, block), nullptr);
  CloseClipboard();
  FileSpec clip;
  ASSERT_STATUS(FMCreateSpec(&clip, id, 0, "clip", format, (VMDWord)(ULONG_PTR)owner), VME_OK);

  rel::arm(0, "OpenClipboard");  // counts the tries
  rel::play(Windows::BusyClipboard, QELVM_CLIPBOARD_TRIES - 1);
  EXPECT_STATUS(FMOpen(&clip, FM_MODE_READ), VME_OK);
  EXPECT_EQ(rel::fallibleCalls(), QELVM_CLIPBOARD_TRIES);
  char bytes[4];
  EXPECT_STATUS(FMRead(&clip, 0, 4, bytes), VME_OK);
  EXPECT_EQ(std::string(bytes, 4), "busy");
  FMClose(&clip);

  rel::arm(0, "OpenClipboard");
  rel::play(Windows::BusyClipboard, QELVM_CLIPBOARD_TRIES);
  EXPECT_STATUS(FMOpen(&clip, FM_MODE_READ), VME_OPEN);
  EXPECT_EQ(rel::fallibleCalls(), QELVM_CLIPBOARD_TRIES);
  rel::play(Windows::BusyClipboard, QELVM_CLIPBOARD_TRIES);
  EXPECT_STATUS(FMOpenCreate(&clip), VME_CREATE);
  rel::disarm();
  CFUninstallSFM();
  DestroyWindow(owner);
}

// ---- 6. Block sizes larger than asked for ------------------------------------------------

// A memory file opened again keeps the length the library gave it, not the
// size Windows reports for its block.
TEST_F(OnWindows, AMemoryFileKeepsTheLengthTheLibrarySet) {
  VMShort id = -1;
  ASSERT_STATUS(MFInstallSFM(&id), VME_OK);
  FileSpec mem;
  ASSERT_STATUS(FMCreateSpec(&mem, id, 0, "mem", 0), VME_OK);
  rel::play(Windows::RoundedGlobalSize);
  ASSERT_STATUS(FMOpenCreate(&mem), VME_OK);
  ASSERT_STATUS(FMWrite(&mem, 0, 20, "twenty bytes of data"), VME_OK);
  FMClose(&mem);
  for (VMDWord mode : {FM_MODE_READ, FM_MODE_WRITE}) {
    ASSERT_STATUS(FMOpen(&mem, mode), VME_OK);
    EXPECT_EQ(FMGetEOF(&mem), 20u) << mode;
    char byte;
    EXPECT_STATUS(FMRead(&mem, 20, 1, &byte), VME_EOF);
    FMClose(&mem);
  }
  ASSERT_STATUS(FMOpen(&mem, FM_MODE_WRITE), VME_OK);
  ASSERT_STATUS(FMSetEOF(&mem, 7), VME_OK);
  FMClose(&mem);
  ASSERT_STATUS(FMOpen(&mem, FM_MODE_READ), VME_OK);
  EXPECT_EQ(FMGetEOF(&mem), 7u);
  FMClose(&mem);
  FMDelete(&mem);
  MFUninstallSFM();
}

// The decompressor takes a block's size as a bound only: an odd chunk in
// a block of exactly its length keeps its last byte where it is, and where
// Windows reports the block larger, that byte is swapped with the one after
// it (inside the block Windows gave: the played size reaches one byte past
// a 5-byte block, within the heap's 8-byte granule).  Either way the chunk
// expands to the same bytes.
TEST_F(OnWindows, TheDecompressorReadsAnOddChunkAlikeInALargerBlock) {
  LzwCmState *cm = nullptr;
  VMHandle stream = nullptr, dict = nullptr, codes = nullptr;
  ASSERT_STATUS(LzwCmOpen(&cm, 16, &stream), VME_OK);
  VMDWord length = 0;
  ASSERT_STATUS(LzwCmStrip(cm, 2, "ab", &length), VME_OK);
  ASSERT_EQ(length, 5u);  // clear, 'a', 'b', end: 36 bits
  ASSERT_STATUS(LzwDeOpen(16, &dict, &codes), VME_OK);
  for (bool rounded : {false, true}) {
    HGLOBAL chunk = GlobalAlloc(GMEM_MOVEABLE, length);
    HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE, 2);
    ASSERT_TRUE(chunk && out);
    std::memcpy(GlobalLock(chunk), GlobalLock(stream), length);
    GlobalUnlock(stream);
    GlobalUnlock(chunk);
    if (rounded) rel::play(Windows::RoundedGlobalSize);
    EXPECT_STATUS(LzwDeChunk(chunk, length, codes, dict, 2, out), VME_OK) << rounded;
    rel::stopPlaying();
    EXPECT_EQ(std::memcmp(GlobalLock(out), "ab", 2), 0) << rounded;
    GlobalUnlock(out);
    GlobalFree(out);
    GlobalFree(chunk);
  }
  LzwDeClose(dict, codes);
  LzwCmClose(cm);
}

// ---- 7. Writes beyond what was written ----------------------------------------------------

// The copy reserves its destination's length instead of writing its last
// byte, which would have the disk write zeros over the whole file first:
// every byte of the destination is written once.  FMSetEOF still ends a
// longer file in a space.
TEST_F(OnWindows, TheCopyWritesItsDestinationOnce) {
  std::string bytes(100000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 997);
  writeFile(path("src.bin"), bytes);
  FileSpec src = nativeSpec(path("src.bin")), dst = nativeSpec(path("dst.bin"));
  rel::play(Windows::ZeroFillingWrites);
  ASSERT_STATUS(FMCopy(&src, &dst), VME_OK);
  EXPECT_EQ(rel::diskBytesWritten(), bytes.size());
  EXPECT_EQ(readFile(path("dst.bin")), bytes);

  ASSERT_STATUS(FMOpen(&dst, FM_MODE_WRITE), VME_OK);
  ASSERT_STATUS(FMSetEOF(&dst, 100010), VME_OK);
  FMClose(&dst);
  EXPECT_EQ(readFile(path("dst.bin")).back(), ' ');
}

// ---- 8. Moves across volumes -------------------------------------------------------------

// Where the platform's move copies over the target and then keeps the
// source, a rename across volumes still happens wholly, or not at all.
TEST_F(OnWindows, ARenameAcrossVolumesHappensWhollyOrNotAtAll) {
  ASSERT_TRUE(CreateDirectoryA(path("other").c_str(), nullptr));
  rel::play(Windows::MoveAcrossVolumes, rel::kUntilStopped, path("other"));
  for (bool readOnly : {false, true}) {
    writeFile(path("source.txt"), "the source's bytes");
    writeFile(path("other\\target.txt"), "twelve bytes");
    ASSERT_TRUE(SetFileAttributesA(path("source.txt").c_str(),
                                   readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL));
    FileSpec from = nativeSpec(path("source.txt")), to = nativeSpec(path("other\\target.txt"));
    EXPECT_STATUS(FMRename(&from, &to), readOnly ? ERROR_ACCESS_DENIED : VME_OK);
    EXPECT_EQ(readFile(path("other\\target.txt")),
              readOnly ? "twelve bytes" : "the source's bytes");
    EXPECT_EQ(exists(path("source.txt")), readOnly);
    SetFileAttributesA(path("source.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// What a rename across volumes works on: its two names in the scratch
// directory and in "other" (which plays another volume), what they hold
// before, and whether the source is open during the rename.
struct Rename {
  const char *what;
  bool toOther, open, targetThere;
};
const Rename kRenames[] = {
    {"onto a file of the other volume", true, false, true},
    {"open, onto a file of the other volume", true, true, true},
    {"from the other volume onto a file", false, false, true},
    {"open, from the other volume onto a file", false, true, true},
    {"to a free name of the other volume", true, false, false},
};

class Renames : public OnWindows {
 protected:
  const std::string source_ = std::string(3000, 's') + "the source", target_ = "old target";

  // The two names, made afresh with their contents; nothing else is left
  // in either directory.
  void arrange(const Rename &r) {
    CreateDirectoryA(path("other").c_str(), nullptr);
    for (const std::string &d : {dir(), path("other")}) {
      for (const std::string &name : filesIn(d)) DeleteFileA((d + "\\" + name).c_str());
    }
    from_ = r.toOther ? path("source.txt") : path("other\\source.txt");
    to_ = r.toOther ? path("other\\target.txt") : path("target.txt");
    writeFile(from_, source_);
    if (r.targetThere) writeFile(to_, target_);
    expectedTarget_ = r.targetThere ? target_ : "(missing)";
  }

  // The names of the files (not directories) in a directory.
  static std::vector<std::string> filesIn(const std::string &d) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((d + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return names;
  }

  // What a rename may leave besides its names: a copy on its way to the new
  // name (qvmXXXX.tmp) or the new name's old content (qvbXXXX.tmp).
  static bool isLeftover(const std::string &name) {
    if (name.size() != 11) return false;
    std::string lower = name;
    for (char &ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower.compare(0, 3, "qvm") != 0 && lower.compare(0, 3, "qvb") != 0) return false;
    for (int i = 3; i < 7; ++i)
      if (!std::isxdigit(static_cast<unsigned char>(lower[i]))) return false;
    return lower.compare(7, 4, ".tmp") == 0;
  }

  // The files other than the two names, in both directories.
  std::vector<std::string> others() const {
    std::vector<std::string> found;
    for (const std::string &d : {dir(), path("other")}) {
      for (const std::string &name : filesIn(d)) {
        const std::string full = d + "\\" + name;
        if (lstrcmpiA(full.c_str(), from_.c_str()) && lstrcmpiA(full.c_str(), to_.c_str()))
          found.push_back(full);
      }
    }
    return found;
  }

  // At every moment of the rename each name holds its old content or the
  // rename's result; the source's content is under one of them at least;
  // where it is under both, the new name's old content is kept beside it
  // (qvb); anything else left bears a leftover's name.
  ::testing::AssertionResult everyNameKept() const {
    const std::string f = readFile(from_), t = readFile(to_);
    if (f != source_ && f != "(missing)")
      return ::testing::AssertionFailure() << "the old name holds " << f.size() << " other bytes";
    if (t != source_ && t != expectedTarget_)
      return ::testing::AssertionFailure() << "the new name holds " << t.size() << " other bytes";
    if (f != source_ && t != source_)
      return ::testing::AssertionFailure() << "the source's content is under neither name";
    bool kept = false;
    for (const std::string &other : others()) {
      if (!isLeftover(other.substr(other.rfind('\\') + 1)))
        return ::testing::AssertionFailure() << other << " is no leftover's name";
      kept = kept || (other.find("\\qvb") != std::string::npos && readFile(other) == target_);
    }
    if (f == source_ && t == source_ && expectedTarget_ == target_ && !kept)
      return ::testing::AssertionFailure() << "the new name's old content is kept nowhere";
    return ::testing::AssertionSuccess();
  }

  // The rename happened, and left nothing else.
  ::testing::AssertionResult renamed() const {
    if (readFile(from_) != "(missing)")
      return ::testing::AssertionFailure() << "the old name stays";
    if (readFile(to_) != source_) return ::testing::AssertionFailure() << "the new name lacks it";
    return ::testing::AssertionSuccess();
  }

  std::string from_, to_, expectedTarget_;
};

std::string programDirectory() {
  char exe[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string dir(exe, n);
  return dir.substr(0, dir.rfind('\\') + 1);
}

// Runs the crash host (crashhost.cpp) and gives its exit code.
DWORD runCrashHost(const std::string &arguments) {
  const std::string host = programDirectory() + "reliability_crashhost.exe";
  std::string line = "\"" + host + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(host.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "cannot start " << host << " (" << GetLastError() << ")";
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 2;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// A process ended right before any platform call of a rename across
// volumes (a child process per point, from the first call on until one
// finishes) loses no name's content, and the next rename of the same files
// finds nothing in its way.
TEST_F(Renames, ACrashBeforeAnyCallLosesNoName) {
  for (const Rename &r : kRenames) {
    long n = 1;
    for (; n < 60; ++n) {
      arrange(r);
      const DWORD code = runCrashHost("\"" + from_ + "\" \"" + to_ + "\" \"" + path("other") +
                                      "\" " + std::to_string(n) + (r.open ? " open" : ""));
      if (code != rel::kEndedByHook) {
        EXPECT_EQ(code, 0x10000u | VME_OK) << r.what << ": not ended before call " << n;
        EXPECT_TRUE(renamed()) << r.what;
        EXPECT_TRUE(others().empty()) << r.what;
        break;
      }
      EXPECT_TRUE(everyNameKept()) << r.what << ", ended before call " << n;
    }
    EXPECT_GT(n, 3) << r.what << ": the rename makes a copy, swaps and deletes";
    EXPECT_LT(n, 60) << r.what;
  }
}

// Two faults in a rename across volumes, at every pair of its calls (and
// each alone): the status says what the names hold.  0: the rename
// happened; VME_COPIED: the source's content is under both names, the new
// name's old content beside it (qvb); any other status: both as they were.
TEST_F(Renames, TwoFaultsLeaveWhatTheStatusSays) {
  rel::play(Windows::MoveAcrossVolumes, rel::kUntilStopped, path("other"));
  for (const Rename &r : kRenames) {
    if (r.open) continue;  // the take-back after the rename changes no name
    arrange(r);
    FileSpec from = nativeSpec(from_), to = nativeSpec(to_);
    rel::arm(0);
    ASSERT_STATUS(FMRename(&from, &to), VME_OK) << r.what;
    const long clean = rel::fallibleCalls();
    rel::disarm();
    int outcomes[3] = {};  // renamed, under both names, as they were
    for (long i = 1; i <= clean; ++i) {
      for (long j = i + 1;; ++j) {
        arrange(r);
        from = nativeSpec(from_);
        to = nativeSpec(to_);
        rel::arm(i);
        rel::failAlso(j);
        const VMError status = FMRename(&from, &to);
        const long calls = rel::fallibleCalls();
        rel::disarm();
        SCOPED_TRACE(std::string(r.what) + ", faults at calls " + std::to_string(i) + " and " +
                     std::to_string(j));
        EXPECT_TRUE(everyNameKept());
        if (status == VME_OK) {
          EXPECT_TRUE(renamed());
          ++outcomes[0];
        } else if (status == VME_COPIED) {
          EXPECT_EQ(readFile(from_), source_);
          EXPECT_EQ(readFile(to_), source_);
          ++outcomes[1];
        } else {
          EXPECT_TRUE(qelvm::test::isStatusWord(status)) << status;
          EXPECT_EQ(readFile(from_), source_);
          EXPECT_EQ(readFile(to_), expectedTarget_);
          ++outcomes[2];
        }
        if (calls < j) break;  // the second fault was not reached
      }
    }
    std::printf(
        "[rename-faults] %s: %ld calls; %d runs renamed, %d under both names, %d as they "
        "were\n",
        r.what, clean, outcomes[0], outcomes[1], outcomes[2]);
  }
}

// ---- 9. A share measured through a drive letter ---------------------------------

// A share the platform cannot measure by its root is connected to a free
// letter for the call only: never remembered for later logons, so the same
// letter serves the next call too, and nothing is left connected.
TEST_F(OnWindows, AShareIsMeasuredThroughALetterForTheCallOnly) {
  char root[4] = {dir()[0], ':', '\\', 0};
  DWORD spc = 0, bps = 0, freeC, total = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA(root, &spc, &bps, &freeC, &total));
  rel::play(Windows::ShareThroughDrive, rel::kUntilStopped, root);
  for (int round = 0; round < 2; ++round) {
    VMDWord v[4] = {};
    EXPECT_EQ(FMGetDiskFreeSpace("\\\\server\\share\\dir\\f.txt", &v[0], &v[1], &v[2], &v[3]), 1)
        << round;
    EXPECT_EQ(v[0], spc);
    EXPECT_EQ(v[1], bps);
    EXPECT_EQ(v[3], total);
    EXPECT_EQ(rel::connectedDrives(), 0) << round;
    EXPECT_EQ(rel::rememberedConnections(), 0) << round;
  }
}

// ---- 10. A file held for a moment after its close -------------------------------

// Every reopen of a file the library closed itself outlasts a program that
// holds the file for fewer than QELVM_REOPEN_TRIES tries: the flush's, the
// write-access check's, the take-back after a rename and a detached file's.
TEST_F(OnWindows, AReopenRefusedForAMomentIsTriedAgain) {
  struct Case {
    const char *what;
    bool detached;
    VMError (*reopen)(FileSpec *spec, FileSpec *other);
  } cases[] = {
      {"flush", false, [](FileSpec *spec, FileSpec *) { return FMFlush(spec); }},
      {"write-access check", false, [](FileSpec *spec, FileSpec *) { return FMCheckAccess(spec); }},
      {"take-back after a rename", false,
       [](FileSpec *spec, FileSpec *other) -> VMError {
         const VMError status = FMRename(spec, other);
         return status ? status : spec->osHandle ? VME_OK : VME_FAILED;
       }},
      {"detached take-back", true,
       [](FileSpec *spec, FileSpec *) {
         char bytes[4];
         return FMRead(spec, 0, 4, bytes);
       }},
  };
  for (const Case &c : cases) {
    writeFile(path("held.txt"), "0123456789");
    FileSpec spec = nativeSpec(path("held.txt")), other = nativeSpec(path("renamed.txt"));
    ASSERT_STATUS(FMOpen(&spec, FM_MODE_WRITE), VME_OK) << c.what;
    if (c.detached) {
      spec.flags |= FSF_DETACHED;
      ASSERT_STATUS(FMFlush(&spec), VME_OK);
    }
    rel::arm(0, "CreateFileA");
    rel::play(Windows::BusyAfterClose, QELVM_REOPEN_TRIES - 1);
    EXPECT_STATUS(c.reopen(&spec, &other), VME_OK) << c.what;
    rel::disarm();
    rel::stopPlaying();
    EXPECT_NE(spec.flags & FSF_OPEN, 0) << c.what;
    FMClose(&spec);
    DeleteFileA(spec.name);
  }
}

// A file held for every try gives the refusal and counts as closed; a
// write on it then takes a handle by name, and FMClose gives that back, so
// the file can be deleted.
TEST_F(OnWindows, AReopenRefusedThroughoutLeavesNoHandleBehind) {
  writeFile(path("held.txt"), "0123456789");
  FileSpec spec = nativeSpec(path("held.txt"));
  ASSERT_STATUS(FMOpen(&spec, FM_MODE_WRITE), VME_OK);
  rel::beginLedger();
  rel::arm(0, "CreateFileA");
  rel::play(Windows::BusyAfterClose, QELVM_REOPEN_TRIES);
  EXPECT_STATUS(FMFlush(&spec), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(rel::fallibleCalls(), QELVM_REOPEN_TRIES);
  rel::disarm();
  EXPECT_EQ(spec.flags & FSF_OPEN, 0);
  EXPECT_STATUS(FMWrite(&spec, 10, 4, "more"), VME_OK);
  FMClose(&spec);
  EXPECT_TRUE(rel::heldResources().empty());
  EXPECT_TRUE(DeleteFileA(path("held.txt").c_str())) << GetLastError();

  // FMDelete gives such a handle back before it deletes.
  writeFile(path("held.txt"), "0123456789");
  ASSERT_STATUS(FMOpen(&spec, FM_MODE_WRITE), VME_OK);
  rel::play(Windows::BusyAfterClose, QELVM_REOPEN_TRIES);
  EXPECT_STATUS(FMFlush(&spec), ERROR_SHARING_VIOLATION);
  EXPECT_STATUS(FMWrite(&spec, 10, 4, "more"), VME_OK);
  FMDelete(&spec);
  EXPECT_FALSE(exists(path("held.txt")));
  EXPECT_TRUE(rel::heldResources().empty());
}

}  // namespace
