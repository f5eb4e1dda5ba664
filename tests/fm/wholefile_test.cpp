// Whole-file operations through the DLL: copy, rename, delete, same-file,
// set time, and the physical size, on native files in a scratch directory
// and on a small file system of the test's own.
#include <cstring>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "reliability/hooked.h"
#include "support/bytes.h"
#include "support/platform.h"
#include "support/scratch.h"
#include "support/status.h"
#include "support/stringfs.h"

namespace {

using qelvm::test::kStringFs;
using qelvm::test::pattern;
using qelvm::test::Scratch;
using qelvm::test::stringFiles;

class WholeFile : public Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    stringFiles() = {};
    ASSERT_STATUS(FMInstall(&kStringFs, &fsId_), VME_OK);
  }
  void TearDown() override {
    FMUninstall(fsId_);
    Scratch::TearDown();
  }

  FileSpec testSpec(const char *name) {
    FileSpec spec;
    std::memset(&spec, 0xa5, sizeof spec);
    EXPECT_STATUS(FMCreateSpec(&spec, fsId_, 0, name), VME_OK);
    return spec;
  }

  // A native file with given content and last-write time (local DOS form).
  FileSpec fileWith(const std::string &name, const std::string &bytes, DosDateTime stamp = 0) {
    writeFile(path(name), bytes);
    FileSpec spec = nativeSpec(path(name));
    if (stamp) {
      EXPECT_STATUS(FMISetTime(&spec, stamp), VME_OK);
    }
    return spec;
  }

  VMShort fsId_ = 0;
};

// 3 Feb 2001, 04:05:06 local time, packed: date high word, time low word.
constexpr DosDateTime kStamp = ((21u << 9 | 2u << 5 | 3u) << 16) | (4u << 11 | 5u << 5 | 3u);

DosDateTime timeOf(FileSpec spec) {
  DosDateTime t = 0xa5a5a5a5;
  EXPECT_STATUS(FMTime(&spec, &t), VME_OK);
  return t;
}

// ---- Copy --------------------------------------------------------------------

struct Progress {
  std::vector<VMDWord> done;
  VMDWord cancelAt = 0xFFFFFFFF;  // return 0 once done reaches this
  VMDWord total = 100000;         // the total every call must give
  bool wrongArgs = false;
};

VMDWord QELVMCALLBACK record(VMDWord user, VMDWord total, VMDWord done) {
  Progress *p = (Progress *)(ULONG_PTR)user;
  p->done.push_back(done);
  if (total != p->total) p->wrongArgs = true;
  return done >= p->cancelAt ? 0 : 1;
}

TEST_F(WholeFile, CopyReportsEachStepAndCarriesTheSourceStamp) {
  FileSpec src = fileWith("src.bin", pattern(100000), kStamp);
  FileSpec dst = nativeSpec(path("dst.bin"));
  Progress p;
  ASSERT_STATUS(FMCopyEx(&src, &dst, record, (VMDWord)(ULONG_PTR)&p), VME_OK);
  EXPECT_EQ(p.done, (std::vector<VMDWord>{0, 63488, 100000, 100000}));
  EXPECT_FALSE(p.wrongArgs);
  EXPECT_EQ(readFile(path("dst.bin")), pattern(100000));
  EXPECT_EQ(timeOf(dst), kStamp);
  EXPECT_EQ(dst.flags & FSF_OPEN, 0);  // the copy opened it and closed it
  EXPECT_EQ(src.flags & FSF_OPEN, 0);

  FileSpec again = nativeSpec(path("again.bin"));
  ASSERT_STATUS(FMCopy(&src, &again), VME_OK);
  EXPECT_EQ(readFile(path("again.bin")), pattern(100000));
}

TEST_F(WholeFile, CancelledCopyLeavesNoDestination) {
  FileSpec src = fileWith("src.bin", pattern(100000));
  FileSpec dst = nativeSpec(path("dst.bin"));
  Progress p;
  p.cancelAt = 63488;
  EXPECT_STATUS(FMCopyEx(&src, &dst, record, (VMDWord)(ULONG_PTR)&p), VME_FAILED);
  EXPECT_EQ(p.done, (std::vector<VMDWord>{0, 63488, 100000}));  // the last call still comes
  EXPECT_FALSE(exists(path("dst.bin")));
  EXPECT_EQ(readFile(path("src.bin")), pattern(100000));
}

// Between two native files the copy moves several of its steps in one
// platform transfer; what the host sees stays step by step: a progress call
// for every 63,488-byte step, in order, and a cancel inside a transfer ends
// the copy at its step, the source's position there.
TEST_F(WholeFile, LargeCopiesStillGoStepByStep) {
  const VMDWord len = 2500000, step = 63488;
  FileSpec src = fileWith("src.bin", pattern(len), kStamp);
  std::vector<VMDWord> steps = {0};
  for (VMDWord done = step; done < len; done += step) steps.push_back(done);
  steps.push_back(len);
  steps.push_back(len);

  FileSpec dst = nativeSpec(path("dst.bin"));
  Progress p;
  p.total = len;
  ASSERT_STATUS(FMCopyEx(&src, &dst, record, (VMDWord)(ULONG_PTR)&p), VME_OK);
  EXPECT_EQ(p.done, steps);
  EXPECT_FALSE(p.wrongArgs);
  EXPECT_TRUE(readFile(path("dst.bin")) == pattern(len));
  EXPECT_EQ(timeOf(dst), kStamp);

  ASSERT_STATUS(FMOpen(&src, FM_MODE_READ), VME_OK);
  Progress cancel;
  cancel.total = len;
  cancel.cancelAt = 20 * step;  // inside the copy's third transfer
  EXPECT_STATUS(FMCopyEx(&src, &dst, record, (VMDWord)(ULONG_PTR)&cancel), VME_FAILED);
  std::vector<VMDWord> upTo20(steps.begin(), steps.begin() + 21);
  upTo20.push_back(len);
  EXPECT_EQ(cancel.done, upTo20);
  EXPECT_EQ(src.curPos, 20 * step);
  EXPECT_FALSE(exists(path("dst.bin")));
  FMClose(&src);
}

TEST_F(WholeFile, CopyOntoTheSameFileChangesNothing) {
  fileWith("Same File.txt", "keep");
  std::vector<std::string> others = {"Same File.txt", path("SAME FILE.TXT"),
                                     ".\\sub\\..\\same file.txt"};
  // A short name, where the volume gives files one (many NTFS volumes have
  // 8.3 names switched off), and a second name of the same file.
  char shortName[MAX_PATH];
  DWORD n = GetShortPathNameA(path("Same File.txt").c_str(), shortName, sizeof shortName);
  if (n > 0 && n < sizeof shortName && path("Same File.txt") != shortName)
    others.push_back(shortName);
  if (CreateHardLinkA(path("link.txt").c_str(), path("Same File.txt").c_str(), nullptr)) {
    others.push_back(path("link.txt"));
  }
  FileSpec src = nativeSpec(path("Same File.txt"));
  for (const std::string &other : others) {
    FileSpec dst;
    std::memset(&dst, 0xa5, sizeof dst);
    FMWInitFS(&dst, other.c_str(), 0);
    EXPECT_EQ(FMSameFile(&src, &dst), 1) << other;
    EXPECT_STATUS(FMCopy(&src, &dst), VME_SAMEFILE) << other;
    EXPECT_EQ(dst.flags & FSF_OPEN, 0);
  }
  EXPECT_EQ(readFile(path("Same File.txt")), "keep");
}

TEST_F(WholeFile, SameFileTellsFilesApart) {
  fileWith("a.txt", "a");
  fileWith("b.txt", "b");
  FileSpec a = nativeSpec(path("a.txt")), b = nativeSpec(path("b.txt"));
  FileSpec missing = nativeSpec(path("missing.txt")), missing2 = nativeSpec("missing2.txt");
  FileSpec onTestFS = testSpec("a.txt"), onTestFS2 = testSpec("a.txt"), onTestFS3 = testSpec("c");
  std::strcpy(onTestFS.name, a.name);
  struct Case {
    FileSpec *x, *y;
    VMBool same;
  } cases[] = {
      {&a, &b, 0},
      {&missing, &missing2, 0},  // no short forms for files that do not exist
      {&missing, &missing, 1},
      {&a, &onTestFS, 0},  // other file systems: names are not looked at
      {&onTestFS2, &onTestFS2, 1},
      {&onTestFS2, &onTestFS3, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FMSameFile(c.x, c.y), c.same) << c.x->name << " / " << c.y->name;
  EXPECT_EQ(FMSameFile(nullptr, &a), 0);
}

// Names that a linguistic comparison (lstrcmpiA, on Windows and Wine alike)
// takes for one are distinct files: they are not the same file, and a copy
// from one onto the other is made.  Letter case still does not count.
TEST_F(WholeFile, SameFileComparesNamesCharacterByCharacter) {
  struct Case {
    const char *a, *b;
    VMBool same;
  } cases[] = {
      {"stra\xdf"
       "e.txt",
       "strasse.txt", 0},
      {"a\xad"
       "b.txt",
       "ab.txt", 0},  // a soft hyphen
      {"\xe6.txt", "ae.txt", 0},
      {"\xc4rger.txt", "\xe4RGER.TXT", 1},  // Ärger, äRGER
  };
  for (bool bothExist : {false, true}) {
    for (const Case &c : cases) {
      fileWith(c.a, "from");
      if (bothExist && !c.same) fileWith(c.b, "onto");
      FileSpec a = nativeSpec(path(c.a)), b = nativeSpec(path(c.b));
      EXPECT_EQ(FMSameFile(&a, &b), c.same)
          << c.a << " / " << c.b << (bothExist ? ", both exist" : "");
      if (!c.same) {
        EXPECT_STATUS(FMCopy(&a, &b), VME_OK) << c.a;
        EXPECT_EQ(readFile(path(c.b)), "from");
        DeleteFileA(path(c.b).c_str());
      }
      DeleteFileA(path(c.a).c_str());
    }
  }
}

TEST_F(WholeFile, CopyOfAMissingSourceTouchesNothing) {
  FileSpec src = nativeSpec(path("missing.bin")), dst = nativeSpec(path("dst.bin"));
  EXPECT_STATUS(FMCopy(&src, &dst), VME_NOSOURCE);
  EXPECT_FALSE(exists(path("dst.bin")));
  EXPECT_STATUS(FMCopy(nullptr, &dst), VME_NOSPEC);
}

TEST_F(WholeFile, CopyOntoAnOpenLongerDestinationLeavesTheSourceLength) {
  struct Case {
    std::size_t srcLen;
  } cases[] = {{1000}, {0}};
  for (const Case &c : cases) {
    FileSpec src = fileWith("src.bin", pattern(c.srcLen));
    FileSpec dst = fileWith("dst.bin", std::string(5000, 'd'));
    ASSERT_STATUS(FMOpen(&dst, FM_MODE_WRITE), VME_OK);
    ASSERT_STATUS(FMCopy(&src, &dst), VME_OK);
    EXPECT_NE(dst.flags & FSF_OPEN, 0);  // it was open before: it stays open
    FMClose(&dst);
    EXPECT_EQ(readFile(path("dst.bin")), pattern(c.srcLen)) << c.srcLen;
  }
}

TEST_F(WholeFile, CopyOntoADetachedDestinationStampsIt) {
  FileSpec src = fileWith("src.bin", pattern(3000), kStamp);
  FileSpec dst = nativeSpec(path("dst.bin"));
  ASSERT_STATUS(FMOpenCreate(&dst), VME_OK);
  dst.flags |= FSF_DETACHED;
  ASSERT_STATUS(FMFlush(&dst), VME_OK);  // gives the handle up
  ASSERT_EQ(dst.osHandle, 0u);
  EXPECT_STATUS(FMCopy(&src, &dst), VME_OK);
  EXPECT_EQ(dst.osHandle, 0u);
  EXPECT_EQ(timeOf(dst), kStamp);
  FMClose(&dst);
  EXPECT_EQ(readFile(path("dst.bin")), pattern(3000));
}

TEST_F(WholeFile, CopyFromAnInstalledFileSystemCarriesTheCurrentTime) {
  stringFiles().files["mem"] = pattern(70000);
  FileSpec src = testSpec("mem");
  FileSpec dst = nativeSpec(path("dst.bin"));
  DosDateTime before, after;
  FMSysTime(&before);
  ASSERT_STATUS(FMCopy(&src, &dst), VME_OK);
  FMSysTime(&after);
  EXPECT_EQ(readFile(path("dst.bin")), pattern(70000));
  DosDateTime stamp = timeOf(dst);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);

  // And back onto the test file system, across file systems.  The file
  // system sees the copy's own steps both ways.
  FileSpec back = testSpec("back");
  ASSERT_STATUS(FMCopy(&dst, &back), VME_OK);
  EXPECT_EQ(stringFiles().files["back"], pattern(70000));
  EXPECT_EQ(stringFiles().transfers, (std::vector<VMDWord>{63488, 6512, 63488, 6512}));
}

// ---- Rename ------------------------------------------------------------------

TEST_F(WholeFile, RenameReplacesAFileAtTheNewName) {
  FileSpec from = fileWith("old.txt", "moved"), to = fileWith("new.txt", "replaced");
  from.flags |= FSF_TEMP;
  ASSERT_STATUS(FMRename(&from, &to), VME_OK);
  EXPECT_STREQ(from.name, path("new.txt").c_str());
  EXPECT_EQ(from.flags & FSF_TEMP, 0);
  EXPECT_EQ(readFile(path("new.txt")), "moved");
  EXPECT_FALSE(exists(path("old.txt")));

  FileSpec vacant = nativeSpec(path("free.txt"));
  ASSERT_STATUS(FMRename(&from, &vacant), VME_OK);
  EXPECT_EQ(readFile(path("free.txt")), "moved");
}

TEST_F(WholeFile, FailedRenameLeavesBothFilesAsTheyWere) {
  FileSpec to = fileWith("existing.txt", "precious");
  FileSpec from = nativeSpec(path("missing.txt"));
  EXPECT_STATUS(FMRename(&from, &to), ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(from.name, path("missing.txt").c_str());
  EXPECT_EQ(readFile(path("existing.txt")), "precious");

  // Onto a directory of that name: refused, both kept.
  ASSERT_TRUE(CreateDirectoryA(path("dir").c_str(), nullptr));
  FileSpec src = fileWith("src.txt", "s"), dir = nativeSpec(path("dir"));
  VMError refused = FMRename(&src, &dir);
  EXPECT_NE(refused, VME_OK);
  EXPECT_PRED1(qelvm::test::isStatusWord, refused);
  EXPECT_EQ(readFile(path("src.txt")), "s");
  EXPECT_TRUE(exists(path("dir")));
}

TEST_F(WholeFile, RenamedOpenFileStaysOpenUnderItsNewName) {
  FileSpec from = fileWith("old.txt", "abcdef"), to = nativeSpec(path("new.txt"));
  ASSERT_STATUS(FMOpen(&from, FM_MODE_READ), VME_OK);
  ASSERT_STATUS(FMRename(&from, &to), VME_OK);
  EXPECT_NE(from.flags & FSF_OPEN, 0);
  EXPECT_NE(from.osHandle, 0u);
  char buf[4] = {};
  EXPECT_STATUS(FMRead(&from, 2, 3, buf), VME_OK);
  EXPECT_STREQ(buf, "cde");
  FMClose(&from);
}

TEST_F(WholeFile, RenameOnAnInstalledFileSystemChangesOnlyTheRecords) {
  stringFiles().files["short"] = "data";
  FileSpec from = testSpec("short"), to = testSpec("x");
  from.flags |= FSF_TEMP;
  std::memset(to.name, 0, FS_NAME_ROOM);
  std::memcpy(to.name, "0123456789012345678901234567890123456789", 40);  // over the 32-byte room
  std::memset(to.name + 40, 'z', 8);
  MF_FIELDS(&from)->memHandle = 0x12345678;  // the file system's own bytes stay
  ASSERT_STATUS(FMRename(&from, &to), VME_OK);
  EXPECT_STREQ(to.name, "0123456789012345678901234567890");
  EXPECT_STREQ(from.name, "0123456789012345678901234567890");
  EXPECT_EQ(MF_FIELDS(&from)->memHandle, 0x12345678u);
  EXPECT_EQ(from.flags & FSF_TEMP, 0);
  EXPECT_EQ(stringFiles().files.count("short"), 1u);  // the file system is not involved
}

TEST_F(WholeFile, RenameOfAStorageFileMovesItOnDiskAndReopensIt) {
  VMShort storage = FS_STORAGE;
  ASSERT_STATUS(FMInstall(&kStringFs, &storage), VME_OK);
  writeFile(path("a.stg"), "compound");
  writeFile(path("b.stg"), "replaced");
  stringFiles().files[path("a.stg")] = stringFiles().files[path("b.stg")] =
      "";  // what the test file system opens
  FileSpec from;
  std::memset(&from, 0xa5, sizeof from);
  ASSERT_STATUS(FMCreateSpec(&from, FS_STORAGE, 0, path("a.stg").c_str()), VME_OK);
  ASSERT_STATUS(FMOpen(&from, FM_MODE_WRITE), VME_OK);
  FileSpec to = nativeSpec(path("b.stg"));
  ASSERT_STATUS(FMRename(&from, &to), VME_OK);
  EXPECT_STREQ(from.name, path("b.stg").c_str());
  EXPECT_EQ(from.flags & (FSF_OPEN | FSF_WRITE), FSF_OPEN | FSF_WRITE);  // reopened for writing
  EXPECT_EQ(readFile(path("b.stg")), "compound");
  EXPECT_FALSE(exists(path("a.stg")));
  FMClose(&from);

  FileSpec missing;
  std::memset(&missing, 0xa5, sizeof missing);
  ASSERT_STATUS(FMCreateSpec(&missing, FS_STORAGE, 0, path("none.stg").c_str()), VME_OK);
  EXPECT_STATUS(FMRename(&missing, &to), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(readFile(path("b.stg")), "compound");
  FMUninstall(FS_STORAGE);
}

// ---- Delete and set time -------------------------------------------------------

TEST_F(WholeFile, DeleteClosesAndRemoves) {
  FileSpec open = fileWith("open.txt", "x");
  ASSERT_STATUS(FMOpen(&open, FM_MODE_WRITE), VME_OK);
  FMDelete(&open);
  EXPECT_EQ(open.flags & FSF_OPEN, 0);
  EXPECT_EQ(open.osHandle, 0u);
  EXPECT_FALSE(exists(path("open.txt")));

  stringFiles().files["gone"] = "y";
  FileSpec onTestFS = testSpec("gone");
  FMDelete(&onTestFS);
  EXPECT_EQ(stringFiles().removes, 1);
  EXPECT_EQ(stringFiles().files.count("gone"), 0u);
  FMDelete(nullptr);
}

TEST_F(WholeFile, SetTimeKeepsTheOpenStateItFound) {
  FileSpec closed = fileWith("closed.txt", "c");
  ASSERT_STATUS(FMISetTime(&closed, kStamp), VME_OK);
  EXPECT_EQ(closed.flags & FSF_OPEN, 0);
  EXPECT_EQ(closed.osHandle, 0u);
  EXPECT_EQ(timeOf(closed), kStamp);

  FileSpec open = fileWith("open.txt", "o");
  ASSERT_STATUS(FMOpen(&open, FM_MODE_WRITE), VME_OK);
  ASSERT_STATUS(FMISetTime(&open, kStamp + 1), VME_OK);  // two more seconds
  EXPECT_NE(open.flags & FSF_OPEN, 0);
  FMClose(&open);
  EXPECT_EQ(timeOf(open), kStamp + 1);

  // What FMTime reads, FMISetTime puts back unchanged.
  DosDateTime t = timeOf(open);
  ASSERT_STATUS(FMISetTime(&open, t), VME_OK);
  EXPECT_EQ(timeOf(open), t);
}

TEST_F(WholeFile, SetTimeResults) {
  fileWith("f.txt", "f", kStamp);
  const DosDateTime badMonth = ((21u << 9 | 13u << 5 | 3u) << 16);
  struct Case {
    std::string name;
    VMShort fs;
    DosDateTime value;
    VMError status;
  } cases[] = {
      {path("missing.txt"), FS_NATIVE, 0, VME_OK},  // 0 touches nothing, even a missing file
      {path("missing.txt"), FS_NATIVE, kStamp, VME_OPEN},
      {path("f.txt"), FS_NATIVE, badMonth, VME_FAILED},
      {"f.txt", fsId_, kStamp, VME_OK},  // installed file systems have no times
  };
  for (const Case &c : cases) {
    FileSpec spec = nativeSpec(c.name);
    spec.fsId = c.fs;
    EXPECT_STATUS(FMISetTime(&spec, c.value), c.status) << c.name << " " << c.value;
    EXPECT_EQ(spec.flags & FSF_OPEN, 0);
  }
  EXPECT_FALSE(exists(path("missing.txt")));
  EXPECT_EQ(timeOf(nativeSpec(path("f.txt"))), kStamp);
}

// Known Wine gap: StgSetTimes fails under Wine 8, so there FMISetTime on a
// compound file gives 0xFFFF.  The platform is probed first, so the test
// expects 0 wherever the platform's own call works.
TEST_F(WholeFile, SetTimeOnACompoundFileGoesThroughStructuredStorage) {
  const std::string name = path("doc.stg");
  const std::wstring wide(name.begin(), name.end());
  IStorage *storage = nullptr;
  ASSERT_EQ(StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                             &storage),
            S_OK);
  storage->Release();
  FILETIME probe = {0x12345678, 0x01c00000};
  bool platformSets = StgSetTimes(wide.c_str(), nullptr, nullptr, &probe) == S_OK;

  FileSpec spec = nativeSpec(name);
  spec.fsId = FS_STORAGE;
  EXPECT_STATUS(FMISetTime(&spec, kStamp), platformSets ? VME_OK : VME_FAILED);
  if (platformSets) {
    EXPECT_EQ(timeOf(spec), kStamp);
  }
  EXPECT_STATUS(FMISetTime(&spec, 0), VME_OK);
}

// ---- Physical size -----------------------------------------------------------

TEST_F(WholeFile, PhysSizeRoundsToTheDisksAllocationUnit) {
  char root[4] = {dir()[0], ':', '\\', 0};
  DWORD spc = 0, bps = 0, freeC, total;
  ASSERT_TRUE(GetDiskFreeSpaceA(root, &spc, &bps, &freeC, &total));
  const VMDWord unit = spc * bps;
  struct Case {
    VMDWord size, phys;
  } cases[] = {
      {0, 0},
      {1, unit},
      {unit, unit},
      {unit + 1, 2 * unit},
  };
  for (const Case &c : cases) {
    FileSpec spec = fileWith("f" + std::to_string(c.size), std::string(c.size, 'p'));
    EXPECT_EQ(FMGetPhysSize(&spec), c.phys) << c.size << " bytes, unit " << unit;
  }
  FileSpec missing = nativeSpec(path("missing"));
  EXPECT_EQ(FMGetPhysSize(&missing), 0u);
  EXPECT_EQ(FMGetPhysSize(nullptr), 0u);
}

TEST_F(WholeFile, PhysSizeOfAnInstalledFileSystemIsItsLength) {
  stringFiles().files["len"] = pattern(12345);
  FileSpec closed = testSpec("len");
  EXPECT_EQ(FMGetPhysSize(&closed), 12345u);
  EXPECT_EQ(closed.flags & FSF_OPEN, 0);

  FileSpec open = testSpec("len");
  ASSERT_STATUS(FMOpen(&open, FM_MODE_READ), VME_OK);
  ASSERT_STATUS(FMSeek(&open, 77), VME_OK);
  EXPECT_EQ(FMGetPhysSize(&open), 12345u);
  EXPECT_NE(open.flags & FSF_OPEN, 0);
  EXPECT_EQ(FMTell(&open), 77u);
  FMClose(&open);

  FileSpec missing = testSpec("missing");
  EXPECT_EQ(FMGetPhysSize(&missing), 0u);
}

// ---- Cases with the platform failed or stood in for (the hooks) ----

using CopyFaults = rel::Hooked;

TEST_F(CopyFaults, CopyWhoseSourceLengthFailsIsNoEmptyCopy) {
  writeFile(path("src.dat"), std::string(5000, 'x'));
  FileSpec src = nativeSpec(path("src.dat")), dst = nativeSpec(path("dst.dat"));
  // Both open, so that the source's length query is the copy's first
  // positioning.
  ASSERT_EQ(FMOpen(&src, FM_MODE_READ), VME_OK);
  ASSERT_EQ(FMOpenCreate(&dst), VME_OK);
  rel::arm(1, "SetFilePointer");
  VMError st = FMCopy(&src, &dst);
  rel::disarm();
  EXPECT_EQ(st, ERROR_SEEK);
  EXPECT_FALSE(exists(path("dst.dat")));
  FMClose(&src);
}

// A file whose file system was uninstalled while it was open: its length
// cannot be had, so the copy gives the status a read of it gets (VME_BADFS
// once the table no longer reaches it, VME_NOPROC while its entry lies
// free below another) and leaves no destination.
TEST_F(CopyFaults, CopyFromAFileSystemNoLongerInstalledIsNoEmptyCopy) {
  for (bool freeBelowAnother : {false, true}) {
    const char *what = freeBelowAnother ? "entry free below another" : "table emptied";
    VMShort mem = -1, other = 0;
    ASSERT_EQ(MFInstallSFM(&mem), VME_OK);
    SFMProcs none = {};
    if (freeBelowAnother) {
      ASSERT_EQ(FMInstall(&none, &other), VME_OK);
    }
    FileSpec m;
    std::memset(&m, 0, sizeof m);
    ASSERT_EQ(FMCreateSpec(&m, mem, 0, "m", 0), VME_OK);
    ASSERT_EQ(FMOpenCreate(&m), VME_OK);
    ASSERT_EQ(FMWrite(&m, 0, 5, "hello"), VME_OK);
    ASSERT_EQ(FMFlush(&m), VME_OK);
    MFUninstallSFM();

    const VMError want = freeBelowAnother ? VME_NOPROC : VME_BADFS;
    char buf[5];
    EXPECT_EQ(FMRead(&m, 0, 5, buf), want) << what;
    FileSpec dst = nativeSpec(path("dst.dat"));
    EXPECT_EQ(FMCopy(&m, &dst), want) << what;
    EXPECT_FALSE(exists(path("dst.dat"))) << what;
    VMWord done = 0xa5a5;
    EXPECT_EQ(FMSeqRead(&m, 5, buf, &done), want) << what;
    EXPECT_EQ(done, 0) << what;

    FMClose(&m);
    GlobalFree(reinterpret_cast<HGLOBAL>(static_cast<ULONG_PTR>(MF_FIELDS(&m)->memHandle)));
    if (freeBelowAnother) FMUninstall(other);
  }
}

}  // namespace

// ---- The same on memory files ------------------------------------------------

class WholeFileMemory : public Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    ASSERT_STATUS(MFInstallSFM(&mf_), VME_OK);
  }
  void TearDown() override {
    MFUninstallSFM();
    Scratch::TearDown();
  }

  // A memory file over a new block holding bytes; the block is freed with
  // the test's FMDelete or left to the process.
  FileSpec memoryFile(const std::string &bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    FileSpec spec;
    std::memset(&spec, 0xa5, sizeof spec);
    EXPECT_STATUS(FMCreateSpec(&spec, mf_, 0, "memory", block), VME_OK);
    return spec;
  }

  // The first `length` bytes of a memory file's block, whose size
  // blockSizeIs `length` (on Windows the block may be larger).
  static std::string contentOf(FileSpec &spec, SIZE_T length) {
    HGLOBAL block = (HGLOBAL)MFHandle(&spec);
    EXPECT_TRUE(qelvm::test::blockSizeIs(block, length));
    std::string bytes(std::min<SIZE_T>(length, GlobalSize(block)), '\0');
    std::memcpy(&bytes[0], GlobalLock(block), bytes.size());
    GlobalUnlock(block);
    return bytes;
  }

  VMShort mf_ = -1;
};

TEST_F(WholeFileMemory, CopyOfAMemoryFileCarriesTheCurrentTime) {
  FileSpec mem = memoryFile(pattern(70000));
  FileSpec dst = nativeSpec(path("dst.bin"));
  DosDateTime before, after;
  FMSysTime(&before);
  ASSERT_STATUS(FMCopy(&mem, &dst), VME_OK);
  FMSysTime(&after);
  EXPECT_EQ(readFile(path("dst.bin")), pattern(70000));
  DosDateTime stamp = timeOf(dst);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  FMDelete(&mem);
}

TEST_F(WholeFileMemory, CopyWritesOutDataHeldInTheWriteBuffer) {
  // A memory file holds small writes in its 512-byte write buffer: the copy
  // beneath the buffering layer must see them.
  FileSpec mem;
  std::memset(&mem, 0xa5, sizeof mem);
  ASSERT_STATUS(FMCreateSpec(&mem, mf_, 0, "memory", (HGLOBAL) nullptr), VME_OK);
  ASSERT_STATUS(FMOpenCreate(&mem), VME_OK);
  ASSERT_STATUS(FMWrite(&mem, 0, 100, pattern(100).data()), VME_OK);
  ASSERT_NE(mem.bufSlot, 0);
  FileSpec dst = nativeSpec(path("dst.bin"));
  ASSERT_STATUS(FMCopy(&mem, &dst), VME_OK);
  EXPECT_EQ(readFile(path("dst.bin")), pattern(100));
  ASSERT_STATUS(FMWrite(&mem, 100, 50, pattern(50).data()), VME_OK);  // held again
  EXPECT_EQ(FMGetPhysSize(&mem), 150u);

  // And onto a new memory file.
  FileSpec copy;
  std::memset(&copy, 0xa5, sizeof copy);
  ASSERT_STATUS(FMCreateSpec(&copy, mf_, 0, "copy", (HGLOBAL) nullptr), VME_OK);
  ASSERT_STATUS(FMCopy(&dst, &copy), VME_OK);
  EXPECT_EQ(contentOf(copy, 100), pattern(100));
  FMDelete(&copy);
  FMDelete(&mem);
}

TEST_F(WholeFileMemory, RenameToFortyCharactersKeeps31InBothRecords) {
  FileSpec from = memoryFile("abc");
  VMHandle block = MFHandle(&from);
  FileSpec to = memoryFile("");
  std::memset(to.name, 0, FS_NAME_ROOM);
  std::memcpy(to.name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", 40);
  ASSERT_STATUS(FMRename(&from, &to), VME_OK);
  EXPECT_STREQ(from.name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
  EXPECT_STREQ(to.name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
  EXPECT_EQ(MFHandle(&from), block);
  EXPECT_EQ(contentOf(from, 3), "abc");
  FMDelete(&from);
}

TEST_F(WholeFileMemory, PhysSizeIsTheLengthAndKeepsTheOpenState) {
  FileSpec mem = memoryFile(pattern(5000));
  EXPECT_EQ(FMGetPhysSize(&mem), 5000u);
  EXPECT_EQ(mem.flags & FSF_OPEN, 0);
  ASSERT_STATUS(FMOpen(&mem, FM_MODE_READ), VME_OK);
  ASSERT_STATUS(FMSeek(&mem, 1234), VME_OK);
  EXPECT_EQ(FMGetPhysSize(&mem), 5000u);
  EXPECT_NE(mem.flags & FSF_OPEN, 0);
  EXPECT_EQ(FMTell(&mem), 1234u);
  FMDelete(&mem);
}
