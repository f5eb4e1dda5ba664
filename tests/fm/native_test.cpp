// Native files through the DLL: open, create, temporary files, close, the
// detached mode and the write-access check, each test in its own scratch
// directory.
#include <cstring>

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "reliability/hooked.h"
#include "support/scratch.h"
#include "support/status.h"

namespace {

using qelvm::test::Scratch;

class Native : public Scratch {
 protected:
  // Whether another program could open the file with this access while
  // the library holds it (the other side shares everything).
  static bool othersMay(const std::string &path, DWORD access) {
    HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  }

  static DWORD osPointer(const FileSpec &spec) {
    return SetFilePointer(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(spec.osHandle)), 0,
                          nullptr, FILE_CURRENT);
  }

  // Another program moves the file's last-write time by `seconds`.
  static void touch(const std::string &path, int seconds) {
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES | GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    moveWriteTime(h, seconds);
    CloseHandle(h);
  }

  // Puts a file's last-write time at an even local second well in the past.
  static void setOld(const std::string &path) {
    setLocalWriteTime(path, SYSTEMTIME{2001, 5, 0, 6, 7, 8, 10, 0});
  }
};

TEST_F(Native, OpenCreateEmptiesAndOpensForWriting) {
  writeFile(path("a.bin"), "old contents");
  FileSpec spec = nativeSpec(path("a.bin"));
  spec.flags = FSF_DETACHED | FSF_MARK | FSF_SHAREWRITE;
  spec.curPos = 77;
  ASSERT_STATUS(FMOpenCreate(&spec), VME_OK);
  EXPECT_EQ(spec.flags, FSF_OPEN | FSF_WRITE | FSF_MARK);
  EXPECT_NE(spec.osHandle, 0u);
  EXPECT_EQ(spec.curPos, 0u);
  EXPECT_EQ(readFile(path("a.bin")), "");
  EXPECT_TRUE(othersMay(path("a.bin"), GENERIC_READ));
  EXPECT_FALSE(othersMay(path("a.bin"), GENERIC_WRITE));
  FMClose(&spec);
  EXPECT_EQ(spec.osHandle, 0u);
  EXPECT_EQ(spec.flags, FSF_WRITE);
  EXPECT_TRUE(othersMay(path("a.bin"), GENERIC_WRITE));  // the handle is gone
}

TEST_F(Native, OpenModesGiveAccessAndSharing) {
  writeFile(path("m.bin"), "0123456789");
  struct Case {
    VMDWord mode;
    VMByte flags;
    bool othersWrite;
    VMError write;
  } cases[] = {
      {0, FSF_OPEN, false, ERROR_ACCESS_DENIED},
      {2, FSF_OPEN, false, ERROR_ACCESS_DENIED},
      {1, FSF_OPEN | FSF_WRITE, false, VME_OK},
      {300, FSF_OPEN | FSF_WRITE | FSF_SHAREWRITE, true, VME_OK},
  };
  for (const Case &c : cases) {
    FileSpec spec = nativeSpec(path("m.bin"));
    spec.flags = FSF_WRITE | FSF_DETACHED;  // a successful open sets them anew
    ASSERT_STATUS(FMOpen(&spec, c.mode), VME_OK) << c.mode;
    EXPECT_EQ(spec.flags, c.flags) << c.mode;
    EXPECT_TRUE(othersMay(path("m.bin"), GENERIC_READ)) << c.mode;
    EXPECT_EQ(othersMay(path("m.bin"), GENERIC_WRITE), c.othersWrite) << c.mode;
    EXPECT_STATUS(FMWrite(&spec, 0, 1, "x"), c.write) << c.mode;
    FMClose(&spec);
  }
}

TEST_F(Native, RefusedOpensLeaveTheSpecClosed) {
  struct Case {
    std::string name;
    bool create;
    VMError status;
  } cases[] = {
      {path("missing.txt"), false, VME_OPEN},
      {path("no\\such\\dir.txt"), true, VME_CREATE},
      {"", false, VME_OPEN},  // an unnamed FileSpec has nothing to open
  };
  for (const Case &c : cases) {
    FileSpec spec = nativeSpec(c.name);
    spec.flags |= FSF_OPEN | FSF_MARK;
    spec.curPos = 5;
    EXPECT_STATUS(c.create ? FMOpenCreate(&spec) : FMOpen(&spec, 0), c.status) << c.name;
    EXPECT_EQ(spec.flags, (c.name.empty() ? FSF_TEMP : 0) | FSF_MARK) << c.name;
    EXPECT_EQ(spec.curPos, 0u);
    EXPECT_EQ(spec.osHandle, 0u);
    EXPECT_STREQ(spec.name, c.name.c_str());
  }
  EXPECT_STATUS(FMOpen(nullptr, 0), VME_NOSPEC);
  EXPECT_STATUS(FMOpenCreate(nullptr), VME_NOSPEC);
}

TEST_F(Native, UnnamedCreateMakesATemporaryFileNamedAfterTheTag) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  FileSpec spec = nativeSpec("", 'Q' | 'L' << 8 | 'V' << 16 | 'X' << 24);
  ASSERT_EQ(spec.flags, FSF_TEMP);
  ASSERT_STATUS(FMOpenCreate(&spec), VME_OK);
  std::string made = spec.name;
  EXPECT_EQ(spec.flags, FSF_OPEN | FSF_WRITE | FSF_TEMP);
  // In the temporary directory, named after the tag's first three bytes.
  EXPECT_EQ(made.substr(0, std::strlen(temp)), temp);
  EXPECT_EQ(made.substr(std::strlen(temp), 3), "QLV");
  EXPECT_STATUS(FMWrite(&spec, 0, 3, "abc"), VME_OK);
  FMClose(&spec);
  EXPECT_EQ(readFile(made), "abc");
  EXPECT_TRUE(DeleteFileA(made.c_str()));

  // A shorter prefix stops at the tag's first zero byte.
  spec = nativeSpec("", 'z');
  ASSERT_STATUS(FMOpenCreate(&spec), VME_OK);
  made = spec.name;
  FMClose(&spec);
  EXPECT_EQ(made[std::strlen(temp)], 'z');
  EXPECT_EQ(readFile(made), "");
  DeleteFileA(made.c_str());
}

TEST_F(Native, CloseOfAClosedSpecOnlyClearsTheMark) {
  FileSpec spec = nativeSpec(path("c.txt"));
  spec.flags = FSF_MARK | FSF_WRITE | FSF_DETACHED;
  spec.savedStamp = 0x12345678;
  FileSpec before = spec;
  FMClose(&spec);
  before.flags &= ~FSF_MARK;
  EXPECT_EQ(std::memcmp(&spec, &before, sizeof spec), 0);
  FMClose(nullptr);
}

TEST_F(Native, DetachedFileChangedByAnotherProgramIsRefused) {
  writeFile(path("d.txt"), "detached data");
  setOld(path("d.txt"));
  FileSpec spec = nativeSpec(path("d.txt"));
  ASSERT_STATUS(FMOpen(&spec, 1), VME_OK);
  spec.flags |= FSF_DETACHED;
  ASSERT_STATUS(FMFlush(&spec), VME_OK);  // gives the handle up at once
  EXPECT_EQ(spec.osHandle, 0u);
  DosDateTime stamp;
  ASSERT_STATUS(FMTime(&spec, &stamp), VME_OK);
  EXPECT_EQ(spec.savedStamp, stamp);

  // The library's own write moves the stamp; it never trips the check.
  char buffer[8] = {};
  EXPECT_STATUS(FMWrite(&spec, 0, 3, "DET"), VME_OK);
  EXPECT_EQ(spec.osHandle, 0u);
  EXPECT_STATUS(FMRead(&spec, 0, 8, buffer), VME_OK);
  EXPECT_EQ(std::string(buffer, 8), "DETached");
  EXPECT_EQ(spec.osHandle, 0u);
  EXPECT_EQ(FMGetEOF(&spec), 13u);
  EXPECT_EQ(spec.osHandle, 0u);

  // A change inside the same two-second unit goes unnoticed...
  setOld(path("d.txt"));
  spec.savedStamp = stamp;
  touch(path("d.txt"), 1);
  EXPECT_STATUS(FMRead(&spec, 0, 3, buffer), VME_OK);
  // ...a later stamp does not: the file counts as closed.
  touch(path("d.txt"), 10);
  EXPECT_STATUS(FMRead(&spec, 0, 3, buffer), VME_CHANGED);
  EXPECT_EQ(spec.flags & FSF_OPEN, 0);
  EXPECT_EQ(spec.osHandle, 0u);
  EXPECT_TRUE(othersMay(path("d.txt"), GENERIC_WRITE));
}

TEST_F(Native, ClearingDetachedTakesTheHandleBackAndKeepsIt) {
  writeFile(path("k.txt"), "keep");
  FileSpec spec = nativeSpec(path("k.txt"));
  ASSERT_STATUS(FMOpen(&spec, 0), VME_OK);
  spec.flags |= FSF_DETACHED;
  ASSERT_STATUS(FMFlush(&spec), VME_OK);
  touch(path("k.txt"), 10);  // not checked once detached mode is off
  spec.flags &= ~FSF_DETACHED;
  char buffer[4];
  EXPECT_STATUS(FMRead(&spec, 0, 4, buffer), VME_OK);
  EXPECT_NE(spec.osHandle, 0u);
  EXPECT_FALSE(othersMay(path("k.txt"), GENERIC_WRITE));
  FMClose(&spec);
}

TEST_F(Native, DetachedFileWhoseNameIsGoneCountsAsClosed) {
  writeFile(path("g.txt"), "gone");
  FileSpec spec = nativeSpec(path("g.txt"));
  ASSERT_STATUS(FMOpen(&spec, 0), VME_OK);
  spec.flags |= FSF_DETACHED;
  ASSERT_STATUS(FMFlush(&spec), VME_OK);
  ASSERT_TRUE(DeleteFileA(path("g.txt").c_str()));
  char buffer[4];
  EXPECT_STATUS(FMRead(&spec, 0, 4, buffer), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(spec.flags & FSF_OPEN, 0);
}

TEST_F(Native, CheckAccessKeepsTheFileOpenAtItsPosition) {
  FileSpec spec = nativeSpec(path("w.bin"));
  ASSERT_STATUS(FMOpen(&spec, 300), VME_OPEN);  // not made yet
  ASSERT_STATUS(FMOpenCreate(&spec), VME_OK);
  ASSERT_STATUS(FMWrite(&spec, 0, 100, std::string(100, 'w').data()), VME_OK);
  ASSERT_STATUS(FMSeek(&spec, 40), VME_OK);
  DosDateTime before;
  ASSERT_STATUS(FMTime(&spec, &before), VME_OK);
  EXPECT_STATUS(FMCheckAccess(&spec), VME_OK);
  EXPECT_EQ(spec.flags, FSF_OPEN | FSF_WRITE);
  EXPECT_NE(spec.osHandle, 0u);
  EXPECT_EQ(osPointer(spec), 40u);
  EXPECT_EQ(spec.curPos, 40u);
  DosDateTime after;
  ASSERT_STATUS(FMTime(&spec, &after), VME_OK);
  EXPECT_EQ(after, before);  // same stamp in two-second units
  EXPECT_FALSE(othersMay(path("w.bin"), GENERIC_WRITE));
  FMClose(&spec);

  // Mode 300 keeps its sharing across the check.
  ASSERT_STATUS(FMOpen(&spec, 300), VME_OK);
  EXPECT_STATUS(FMCheckAccess(&spec), VME_OK);
  EXPECT_TRUE(othersMay(path("w.bin"), GENERIC_WRITE));
  FMClose(&spec);
}

TEST_F(Native, CheckAccessWithNothingToCheck) {
  writeFile(path("r.bin"), "read only");
  FileSpec readOnly = nativeSpec(path("r.bin"));
  ASSERT_STATUS(FMOpen(&readOnly, 0), VME_OK);
  FileSpec noHandle = nativeSpec(path("r.bin"));
  noHandle.flags = FSF_OPEN | FSF_WRITE;
  FileSpec installed = nativeSpec(path("r.bin"));
  installed.fsId = 3;
  installed.flags = FSF_OPEN | FSF_WRITE;
  installed.osHandle = 0x1234;
  for (FileSpec *spec : {&readOnly, &noHandle, &installed}) {
    FileSpec before = *spec;
    EXPECT_STATUS(FMCheckAccess(spec), VME_OK);
    EXPECT_EQ(std::memcmp(spec, &before, sizeof before), 0);
  }
  EXPECT_STATUS(FMCheckAccess(nullptr), VME_NOSPEC);
  FMClose(&readOnly);
}

// ---- Cases with the platform failed or stood in for (the hooks) ----

using NativeFaults = rel::Hooked;

// Platform calls that fail and leave the last error at 0 (the platform said
// nothing): the library's status is VME_FAILED, never VME_OK.
HANDLE WINAPI openFailsSilently(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  SetLastError(NO_ERROR);
  return INVALID_HANDLE_VALUE;
}
BOOL WINAPI writeFailsSilently(HANDLE, LPCVOID, DWORD, LPDWORD done, LPOVERLAPPED) {
  if (done) *done = 0;
  SetLastError(NO_ERROR);
  return FALSE;
}
HANDLE WINAPI searchFailsSilently(LPCSTR, LPWIN32_FIND_DATAA) {
  SetLastError(NO_ERROR);
  return INVALID_HANDLE_VALUE;
}

TEST_F(NativeFaults, AFailureThePlatformLeavesUnexplainedIsNoSuccess) {
  struct Case {
    const char *import;
    void *standIn;
    const char *what;
    VMError (*call)(FileSpec *);
  } cases[] = {
      {"CreateFileA", reinterpret_cast<void *>(openFailsSilently),
       "FMFlush (the handle taken back)", [](FileSpec *f) { return FMFlush(f); }},
      {"CreateFileA", reinterpret_cast<void *>(openFailsSilently), "FMRead of a detached file",
       [](FileSpec *f) {
         char buf[4];
         return FMRead(f, 0, 4, buf);
       }},
      {"WriteFile", reinterpret_cast<void *>(writeFailsSilently), "FMWrite",
       [](FileSpec *f) { return FMWrite(f, 0, 4, "abcd"); }},
      {"FindFirstFileA", reinterpret_cast<void *>(searchFailsSilently),
       "FMFileExists with wildcards",
       [](FileSpec *f) {
         FileSpec w = *f;
         std::strcat(w.name, "*");
         VMError st = 0xdead;
         return FMFileExists(&w, &st) ? VMError(0xbeef) : st;
       }},
  };
  for (const Case &c : cases) {
    FileSpec f = openFile("0123456789");
    if (std::strstr(c.what, "detached")) {
      f.flags |= FSF_DETACHED;
      ASSERT_EQ(FMFlush(&f), VME_OK);  // gives the handle up
    }
    VMError st;
    {
      rel::ScopedImport standIn(rel::hookedLibrary(), c.import, c.standIn);
      ASSERT_TRUE(standIn.found()) << c.import;
      st = c.call(&f);
    }
    EXPECT_EQ(st, VME_FAILED) << c.what;
    FMClose(&f);
    EXPECT_EQ(readFile(path("f.dat")), "0123456789") << c.what;
  }
}

}  // namespace
