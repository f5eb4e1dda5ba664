// The file manager's logic against the test platform, where real Windows
// behaves otherwise than the platform the DLL's own tests run on (the
// behaviours played are the catalogue's, support/windows.h): renames
// across volumes, directory entries that lag behind an open file, files
// of 2 GiB and more, one file under two names, temporary names without
// their file, the clock's change to and from daylight saving time, the
// copy's destination written once, and files another program holds for a
// moment after their close.
//
//   1. Renames across volumes
//   2. Lengths and times from the file itself
//   3. Files of 2 GiB and more
//   4. Same file
//   5. Temporary names
//   6. Daylight saving time
//   7. A file held for a moment after its close
#include <cctype>
#include <cstddef>

#include <string>
#include <vector>

#include "fm/logic_fixture.h"

namespace qelvm::test {
namespace {

bool anyFreshName(MemStore &disk) {
  for (const char *dir : {"C:\\WORK", "V:\\WORK"}) {
    for (const std::string &name : disk.listing(dir)) {
      if (name.rfind("QVM", 0) == 0 || name.rfind("QVB", 0) == 0) return true;
    }
  }
  return false;
}

// A rename across volumes and what its names hold before it: the source's
// content, and the new name's (none when it is free).
struct Rename {
  const char *what;
  std::string from, to;
  bool targetThere;
  const char *targetFileSystem;  // of the new name's volume
  bool open;                     // the source is open during the rename
};
const Rename kRenames[] = {
    {"onto a file of the other volume", "C:\\WORK\\a.txt", "V:\\WORK\\b.txt", true, "NTFS", false},
    {"from the other volume onto a file", "V:\\WORK\\a.txt", "C:\\WORK\\b.txt", true, "NTFS",
     false},
    {"to a free name", "C:\\WORK\\a.txt", "V:\\WORK\\b.txt", false, "NTFS", false},
    {"onto a file of a volume without second names", "C:\\WORK\\a.txt", "V:\\WORK\\b.txt", true,
     "FAT32", false},
    {"open, onto a file of the other volume", "C:\\WORK\\a.txt", "V:\\WORK\\b.txt", true, "NTFS",
     true},
};
const std::string kSource = pattern(40000), kTarget = "old target";

void arrange(MemStore &disk, const Rename &r) {
  disk.reset();
  disk.setFileSystem(r.to[0], r.targetFileSystem);
  disk.put(r.from, kSource);
  if (r.targetThere) disk.put(r.to, kTarget);
}

bool isLeftover(const std::string &name) {
  if (name.size() != 11 || (name.compare(0, 3, "QVM") != 0 && name.compare(0, 3, "QVB") != 0))
    return false;
  for (int i = 3; i < 7; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return name.compare(7, 4, ".TMP") == 0;
}

// Each name holds its old content or the rename's result; the source's
// content is under one of them at least; where it is under both, the new
// name's old content is kept beside it (QVB); anything else left bears a
// leftover's name.
::testing::AssertionResult everyNameKept(MemStore &disk, const Rename &r) {
  const std::string f = disk.bytesOf(r.from), t = disk.bytesOf(r.to);
  const std::string oldTarget = r.targetThere ? kTarget : "(none)";
  if (f != kSource && f != "(none)")
    return ::testing::AssertionFailure() << "the old name holds " << f.size() << " other bytes";
  if (t != kSource && t != oldTarget)
    return ::testing::AssertionFailure() << "the new name holds " << t.size() << " other bytes";
  if (f != kSource && t != kSource)
    return ::testing::AssertionFailure() << "the source's content is under neither name";
  bool kept = false;
  for (const char *dir : {"C:\\WORK", "V:\\WORK"}) {
    for (const std::string &name : disk.listing(dir)) {
      const std::string full = std::string(dir) + "\\" + name;
      if (disk.keyOf(full) == disk.keyOf(r.from) || disk.keyOf(full) == disk.keyOf(r.to)) continue;
      if (!isLeftover(name)) return ::testing::AssertionFailure() << full << " is no leftover";
      kept = kept || (name.compare(0, 3, "QVB") == 0 && disk.bytesOf(full) == kTarget);
    }
  }
  if (f == kSource && t == kSource && r.targetThere && !kept)
    return ::testing::AssertionFailure() << "the new name's old content is kept nowhere";
  return ::testing::AssertionSuccess();
}

// ---- 1. Renames across volumes ------------------------------------------------

// The platform's replacing move refuses another volume; the rename copies
// beside the target and replaces it only once the source is known to go,
// so that a failure at any step leaves both files exactly as they were.
TEST_F(Logic, ARenameAcrossVolumesHappensWhollyOrNotAtAll) {
  struct Case {
    const char *what;
    bool targetThere;
    void (*arrange)(MemStore &);
    VMError status;
  } cases[] = {
      {"onto a file", true, [](MemStore &) {}, VME_OK},
      {"to a free name", false, [](MemStore &) {}, VME_OK},
      {"full target volume", true, [](MemStore &d) { d.setCapacity('V', 5000); }, VME_DISKFULL},
      {"read-only source", true,
       [](MemStore &d) { d.find("C:\\WORK\\a.txt")->attributes = os::kAttributeReadOnly; },
       kAccessDenied},
      {"source held open", true, [](MemStore &d) { d.find("C:\\WORK\\a.txt")->heldByOther = true; },
       kSharingViolation},
      {"read-only target", true,
       [](MemStore &d) { d.find("V:\\WORK\\b.txt")->attributes = os::kAttributeReadOnly; },
       kAccessDenied},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    disk.reset();
    const std::string source = pattern(40000);
    const os::FileTime sourceTime = disk.put("C:\\WORK\\a.txt", source).lastWrite;
    if (c.targetThere) disk.put("V:\\WORK\\b.txt", "old target");
    disk.advance(60);
    c.arrange(disk);

    FileSpec from = native("C:\\WORK\\a.txt"), to = native("V:\\WORK\\b.txt");
    EXPECT_STATUS(fmRename(&from, &to), c.status);
    if (c.status == VME_OK) {
      EXPECT_FALSE(disk.exists("C:\\WORK\\a.txt"));
      EXPECT_EQ(disk.bytesOf("V:\\WORK\\b.txt"), source);
      EXPECT_EQ(disk.find("V:\\WORK\\b.txt")->lastWrite, sourceTime);
      EXPECT_STREQ(from.name, "V:\\WORK\\b.txt");
    } else {
      EXPECT_EQ(disk.bytesOf("C:\\WORK\\a.txt"), source);
      EXPECT_EQ(disk.bytesOf("V:\\WORK\\b.txt"), c.targetThere ? "old target" : "(none)");
      EXPECT_STREQ(from.name, "C:\\WORK\\a.txt");
    }
    EXPECT_FALSE(anyFreshName(disk));
    EXPECT_EQ(disk.openHandles(), 0);
  }
}

// At each call of a rename across volumes, where a crash could end the
// process, every name holds its old content or the rename's result.
TEST_F(Logic, ARenameAcrossVolumesKeepsEveryNameAtEveryCall) {
  for (const Rename &r : kRenames) {
    SCOPED_TRACE(r.what);
    arrange(disk, r);
    FileSpec from = native(r.from), to = native(r.to);
    if (r.open) {
      ASSERT_STATUS(fmOpen(&from, FM_MODE_WRITE), VME_OK);
    }
    int calls = 0;
    disk.beforeCall = [&](const char *op) {
      ++calls;
      EXPECT_TRUE(everyNameKept(disk, r)) << "before call " << calls << ", " << op;
    };
    EXPECT_STATUS(fmRename(&from, &to), VME_OK);
    disk.beforeCall = nullptr;
    EXPECT_EQ(disk.bytesOf(r.from), "(none)");
    EXPECT_EQ(disk.bytesOf(r.to), kSource);
    EXPECT_FALSE(anyFreshName(disk));
    EXPECT_GT(calls, 4);
    fmClose(&from);
  }
}

// Two faults at every pair of a rename's calls (and each alone): 0 says
// the rename happened; VME_COPIED that the source's content is under both
// names, the new name's old content beside it; any other status that both
// names hold what they held.
TEST_F(Logic, TwoFaultsInARenameAcrossVolumesLeaveWhatTheStatusSays) {
  const auto callsMade = [this] {
    long total = 0;
    for (const auto &[op, n] : disk.callsOf) total += n;
    return total;
  };
  for (const Rename &r : kRenames) {
    if (r.open) continue;
    SCOPED_TRACE(r.what);
    arrange(disk, r);
    FileSpec from = native(r.from), to = native(r.to);
    ASSERT_STATUS(fmRename(&from, &to), VME_OK);
    const long clean = callsMade();
    for (long i = 1; i <= clean; ++i) {
      for (long j = i + 1;; ++j) {
        SCOPED_TRACE("faults at calls " + std::to_string(i) + " and " + std::to_string(j));
        arrange(disk, r);
        from = native(r.from);
        to = native(r.to);
        disk.failNth("", i);
        disk.failAlso(j);
        const VMError status = fmRename(&from, &to);
        const long calls = callsMade();
        disk.failNth("", 0);
        EXPECT_TRUE(everyNameKept(disk, r));
        if (status == VME_OK) {
          EXPECT_EQ(disk.bytesOf(r.from), "(none)");
          EXPECT_EQ(disk.bytesOf(r.to), kSource);
          EXPECT_STREQ(from.name, r.to.c_str());
        } else if (status == VME_COPIED) {
          EXPECT_EQ(disk.bytesOf(r.from), kSource);
          EXPECT_EQ(disk.bytesOf(r.to), kSource);
          EXPECT_STREQ(from.name, r.from.c_str());
        } else {
          EXPECT_TRUE(isStatusWord(status)) << status;
          EXPECT_EQ(disk.bytesOf(r.from), kSource);
          EXPECT_EQ(disk.bytesOf(r.to), r.targetThere ? kTarget : "(none)");
          EXPECT_STREQ(from.name, r.from.c_str());
        }
        if (calls < j) break;  // the second fault was not reached
      }
    }
  }
}

// Where the platform has no replacing move, the file at the new name is
// parked beside it and put back when the move fails.
TEST_F(Logic, WithoutAReplacingMoveTheTargetIsParkedAndPutBack) {
  disk.noReplacingMove = true;
  disk.put("C:\\WORK\\a.txt", "from");
  disk.put("C:\\WORK\\b.txt", "to");
  FileSpec from = native("C:\\WORK\\a.txt"), to = native("C:\\WORK\\b.txt");
  disk.failNth("moveFile", 2, kAccessDenied);  // the move itself, after the parking
  EXPECT_STATUS(fmRename(&from, &to), kAccessDenied);
  EXPECT_EQ(disk.bytesOf("C:\\WORK\\a.txt"), "from");
  EXPECT_EQ(disk.bytesOf("C:\\WORK\\b.txt"), "to");
  EXPECT_FALSE(anyFreshName(disk));

  disk.failNth("", 0);
  EXPECT_STATUS(fmRename(&from, &to), VME_OK);
  EXPECT_EQ(disk.bytesOf("C:\\WORK\\b.txt"), "from");
  EXPECT_FALSE(disk.exists("C:\\WORK\\a.txt"));
  EXPECT_FALSE(anyFreshName(disk));
}

// ---- 2. Lengths and times from the file itself ----------------------------------

// Another program that keeps the file open changes it: its directory entry
// still says the old length and time.  The detached check, the physical
// size and FMTime read the file.
TEST_F(Logic, AChangeByAProgramThatKeepsTheFileOpenIsSeen) {
  FileSpec spec = detached("C:\\WORK\\d.txt", pattern(4000));
  play(Windows::StaleDirectoryEntry);
  os::FileFacts entry = {};
  for (const char *name : {"C:\\WORK\\d.txt", "C:\\WORK\\d.t?t"})  // the entry as it is now
    ASSERT_STATUS(os::findFirst(name, &entry), VME_OK);
  disk.advance(10);
  disk.otherProgramWrites("C:\\WORK\\d.txt", pattern(5000));
  ASSERT_STATUS(os::findFirst("C:\\WORK\\d.txt", &entry), VME_OK);
  ASSERT_EQ(entry.length, 4000u);  // the entry lags

  EXPECT_EQ(fmGetPhysSize(&spec), 8192u);
  DosDateTime stamp = 0, entryStamp = 0;
  EXPECT_STATUS(fmTime(&spec, &stamp), VME_OK);
  FileSpec wildcard = native("C:\\WORK\\d.t?t");  // a search is its point
  EXPECT_STATUS(fmTime(&wildcard, &entryStamp), VME_OK);
  EXPECT_GT(stamp, entryStamp);

  char byte;
  EXPECT_STATUS(readCore(&spec, 0, 1, &byte, true), VME_CHANGED);
  fmClose(&spec);
}

// Windows can leave the last-write time where it was while the writer
// keeps its handle: the detached check sees the change by the length.
TEST_F(Logic, AChangeThatLeavesTheTimeIsSeenByTheLength) {
  for (bool write : {false, true}) {
    SCOPED_TRACE(write ? "write" : "read");
    disk.reset();
    FileSpec spec = detached("C:\\WORK\\d.txt", "0123456789");
    play(Windows::FrozenWriteTime);
    DosDateTime stamp;
    ASSERT_STATUS(fmTime(&spec, &stamp), VME_OK);  // the time the file keeps from now on
    disk.advance(10);
    disk.otherProgramWrites("C:\\WORK\\d.txt", "0123456789ten bytes!");
    char bytes[4] = {'a', 'b', 'c', 'd'};
    EXPECT_STATUS(write ? writeCore(&spec, 10, 4, bytes, true) : readCore(&spec, 0, 4, bytes, true),
                  VME_CHANGED);
    EXPECT_EQ(spec.flags & FSF_OPEN, 0);
    EXPECT_EQ(disk.bytesOf("C:\\WORK\\d.txt"), "0123456789ten bytes!");
    fmClose(&spec);
  }
}

// ---- 3. Files of 2 GiB and more ---------------------------------------------------

// The library's positions are 31-bit: a longer native file, from 2^31
// bytes on, has no length (the status of a position the platform cannot
// reach), never a cut one, and no copy of it is made; one byte less is a
// length like any other.
TEST_F(Logic, AFileOf2GiBOrMoreHasNoLength) {
  for (unsigned long long length : {0x7FFFFFFFull, 0x80000000ull, 0x8000000Aull, 0x10000000Aull}) {
    SCOPED_TRACE(length);
    const bool measured = length < 0x80000000ull;
    disk.reset();
    play(Windows::ZeroFillingWrites);
    disk.put("C:\\WORK\\big.bin", "head").length = length;
    FileSpec big = native("C:\\WORK\\big.bin"), copy = native("C:\\WORK\\copy.bin");
    ASSERT_STATUS(fmOpen(&big, FM_MODE_READ), VME_OK);
    EXPECT_EQ(fmGetEOF(&big), measured ? length : 0u);
    EXPECT_STATUS(fmSeek(&big, 0), measured ? VME_OK : VME_FAILED);
    VMWord done = 1;
    char bytes[4];
    EXPECT_STATUS(fmSeqRead(&big, 4, bytes, &done), measured ? VME_OK : VME_FAILED);
    EXPECT_EQ(done, measured ? 4 : 0);
    fmClose(&big);
    EXPECT_EQ(fmGetPhysSize(&big), measured ? 0x80000000u : 0u);  // in units of 4 KiB
    if (measured) continue;  // a copy of 2 GiB is not this test's

    EXPECT_STATUS(fmCopyEx(&big, &copy, nullptr, 0), VME_FAILED);
    EXPECT_FALSE(disk.exists("C:\\WORK\\copy.bin"));
    EXPECT_EQ(diskBytesWritten(), 0u);
  }
}

// ---- 4. Same file -------------------------------------------------------------------

// One file under two names (a hard link) is one file: by its volume and
// index.  Without an index the names decide.
TEST_F(Logic, OneFileUnderTwoNamesIsOneFile) {
  disk.put("C:\\WORK\\a.txt", "contents");
  disk.link("C:\\WORK\\a.txt", "C:\\WORK\\link.txt");
  disk.put("C:\\WORK\\other.txt", "other");
  FileSpec a = native("C:\\WORK\\a.txt"), link = native("C:\\WORK\\link.txt"),
           upper = native("C:\\WORK\\A.TXT"), other = native("C:\\WORK\\other.txt"),
           missing = native("C:\\WORK\\missing.txt");
  EXPECT_EQ(fmSameFile(&a, &link), 1);
  EXPECT_EQ(fmSameFile(&a, &upper), 1);
  EXPECT_EQ(fmSameFile(&a, &other), 0);
  EXPECT_EQ(fmSameFile(&a, &missing), 0);
  // A copy onto the second name would empty the file.
  EXPECT_STATUS(fmCopyEx(&a, &link, nullptr, 0), VME_SAMEFILE);
  EXPECT_EQ(disk.bytesOf("C:\\WORK\\a.txt"), "contents");

  disk.fileIndexes = false;
  EXPECT_EQ(fmSameFile(&a, &link), 0);
  EXPECT_EQ(fmSameFile(&a, &upper), 1);
}

// ---- 5. Temporary names -----------------------------------------------------------------

// A temporary name counts only when its file is there: the next directory
// is tried, then VME_TEMP.
TEST_F(Logic, ATemporaryNameCountsOnlyWithItsFile) {
  FileSpec spec = native("");
  EXPECT_STATUS(fmCreateTempName(&spec), VME_OK);
  EXPECT_EQ(std::string(spec.name).rfind("C:\\TEMP\\", 0), 0u) << spec.name;
  EXPECT_TRUE(disk.exists(spec.name));

  spec = native("");
  disk.failNth("tempFileName", 1);  // the temporary directory refuses
  EXPECT_STATUS(fmCreateTempName(&spec), VME_OK);
  EXPECT_EQ(std::string(spec.name).rfind("C:\\APP\\", 0), 0u) << spec.name;

  play(Windows::TempNameWithoutFile);
  spec = native("");
  EXPECT_STATUS(fmCreateTempName(&spec), VME_TEMP);
  EXPECT_STREQ(spec.name, "");
  EXPECT_STATUS(fmOpenCreate(&spec), VME_TEMP);
  EXPECT_EQ(spec.flags & FSF_OPEN, 0);
}

// ---- 6. Daylight saving time ------------------------------------------------------------

// The detached check compares the stamps in universal time: an unchanged
// file stays usable when the clock moves an hour forward, and a change
// within the hour is seen when it moves back.
TEST_F(Logic, TheDetachedCheckDoesNotMoveWithTheClock) {
  FileSpec spec = detached("C:\\WORK\\c.txt", "0123456789");
  play(Windows::ClockForward);
  char byte = 0;
  EXPECT_STATUS(readCore(&spec, 0, 1, &byte, true), VME_OK);
  EXPECT_EQ(byte, '0');

  disk.advance(30 * 60);
  disk.otherProgramWrites("C:\\WORK\\c.txt", "changed...");
  stopPlaying();
  play(Windows::ClockBack);  // and back, beyond where it was
  EXPECT_STATUS(readCore(&spec, 0, 1, &byte, true), VME_CHANGED);
  fmClose(&spec);
}

// A record kept from an earlier run (no note of its release in this
// process) is checked by its local stamp alone: a file stamped as the
// record says is unchanged, one stamped two seconds later (the packed
// form's unit) is changed.
TEST_F(Logic, ADetachedRecordFromAnEarlierRunComparesLocalStamps) {
  for (DosDateTime olderBy : {0u, 1u}) {
    SCOPED_TRACE(olderBy);
    disk.reset();
    disk.advance(10);  // a stamp whose seconds can go down by one unit
    disk.put("C:\\WORK\\kept from an earlier run.txt", "0123456789");
    FileSpec spec = native("C:\\WORK\\kept from an earlier run.txt");
    ASSERT_STATUS(fmOpen(&spec, FM_MODE_SHAREWRITE), VME_OK);
    DosDateTime stamp = 0;
    ASSERT_STATUS(fmTime(&spec, &stamp), VME_OK);
    // What the host stored and brings back: open, detached, without a handle.
    os::closeFile(spec.osHandle);
    spec.osHandle = 0;
    spec.flags |= FSF_DETACHED;
    spec.savedStamp = stamp - olderBy;
    char byte = 0;
    EXPECT_STATUS(readCore(&spec, 0, 1, &byte, true), olderBy ? VME_CHANGED : VME_OK);
    fmClose(&spec);
  }
}

// FAT keeps local time, which the platform converts with the bias of the
// moment: once the clock has moved, every file's universal time has moved
// with it, and the local stamps are the ones that compare.  An unchanged
// file stays usable when the clock moves back; a change made before it
// moved forward is seen.
TEST_F(Logic, OnFatTheDetachedCheckComparesLocalTime) {
  for (const char *fileSystem : {"FAT", "FAT32"}) {
    SCOPED_TRACE(fileSystem);
    char byte = 0;
    disk.reset();
    play(Windows::FatVolumes, kUntilStopped, fileSystem);
    FileSpec spec = detached("V:\\WORK\\f.txt", "0123456789");
    play(Windows::ClockBack);
    EXPECT_STATUS(readCore(&spec, 0, 1, &byte, true), VME_OK);
    fmClose(&spec);

    disk.reset();
    play(Windows::FatVolumes, kUntilStopped, fileSystem);
    spec = detached("V:\\WORK\\f.txt", "0123456789");
    disk.advance(10 * 60);
    disk.otherProgramWrites("V:\\WORK\\f.txt", "9876543210");  // as long as before
    play(Windows::ClockForward);
    EXPECT_STATUS(readCore(&spec, 0, 1, &byte, true), VME_CHANGED);
    fmClose(&spec);
  }
}

// ---- 7. A file held for a moment after its close --------------------------------------

// Each reopen of a file the library closed itself is tried again while the
// platform refuses it with a sharing or lock violation, a pause apart.
TEST_F(Logic, AReopenRefusedForAMomentIsTriedAgain) {
  struct Case {
    const char *what;
    bool detached;
    VMError (*reopen)(FileSpec *spec, FileSpec *other);
  } cases[] = {
      {"flush", false, [](FileSpec *spec, FileSpec *) { return fmFlush(spec); }},
      {"write-access check", false, [](FileSpec *spec, FileSpec *) { return fmCheckAccess(spec); }},
      {"take-back after a rename", false,
       [](FileSpec *spec, FileSpec *other) -> VMError {
         const VMError status = fmRename(spec, other);
         return status ? status : spec->osHandle ? VME_OK : VME_FAILED;
       }},
      {"detached take-back", true,
       [](FileSpec *spec, FileSpec *) {
         char byte;
         return readCore(spec, 0, 1, &byte, true);
       }},
  };
  for (const Case &c : cases) {
    for (unsigned long refusal : {kSharingViolation, kLockViolation}) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(refusal);
      disk.reset();
      disk.put("C:\\WORK\\held.txt", "0123456789");
      FileSpec spec = native("C:\\WORK\\held.txt"), other = native("C:\\WORK\\renamed.txt");
      ASSERT_STATUS(fmOpen(&spec, FM_MODE_WRITE), VME_OK);
      if (c.detached) {
        spec.flags |= FSF_DETACHED;
        ASSERT_STATUS(fmFlush(&spec), VME_OK);
      }
      disk.failNth("openFile", 1, refusal, false);
      EXPECT_STATUS(c.reopen(&spec, &other), VME_OK);
      EXPECT_NE(spec.flags & FSF_OPEN, 0);
      EXPECT_EQ(disk.pausedMs, static_cast<unsigned>(QELVM_REOPEN_PAUSE_MS));
      fmClose(&spec);
    }
  }
}

// A file held for every try gives the refusal after QELVM_REOPEN_TRIES
// opens (a refusal of another kind after one) and counts as closed.  A
// write on it takes a handle by name (the transfers do not look at
// FSF_OPEN); fmClose and fmDelete give it back (the fixture finds no
// handle left).
TEST_F(Logic, AReopenRefusedThroughoutLeavesNoHandleBehind) {
  struct Case {
    unsigned long refusal;
    long opens;
    bool deleteIt;
  } cases[] = {
      {kSharingViolation, QELVM_REOPEN_TRIES, false},
      {kSharingViolation, QELVM_REOPEN_TRIES, true},
      {kAccessDenied, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.refusal);
    SCOPED_TRACE(c.deleteIt ? "delete" : "close");
    disk.reset();
    disk.put("C:\\WORK\\held.txt", "0123456789");
    FileSpec spec = native("C:\\WORK\\held.txt");
    ASSERT_STATUS(fmOpen(&spec, FM_MODE_WRITE), VME_OK);
    disk.failNth("openFile", 1, c.refusal, true);
    EXPECT_STATUS(fmFlush(&spec), static_cast<VMError>(c.refusal));
    EXPECT_EQ(disk.callsOf["openFile"], c.opens);
    EXPECT_EQ(disk.pausedMs, static_cast<unsigned>((c.opens - 1) * QELVM_REOPEN_PAUSE_MS));
    EXPECT_EQ(spec.flags & FSF_OPEN, 0);
    EXPECT_EQ(spec.osHandle, 0u);

    disk.failNth("", 0);
    EXPECT_STATUS(writeCore(&spec, 10, 4, "more", true), VME_OK);
    if (c.deleteIt) {
      fmDelete(&spec);
      EXPECT_FALSE(disk.exists("C:\\WORK\\held.txt"));
    } else {
      fmClose(&spec);
      EXPECT_EQ(disk.bytesOf("C:\\WORK\\held.txt"), "0123456789more");
    }
    EXPECT_EQ(disk.openHandles(), 0);
  }
}

}  // namespace
}  // namespace qelvm::test
