// Renames between two volumes: drive V: is a small tmpfs (256 KiB) that the
// test's fixture mounts beside the scratch directory's drive
// (tests/fm/fulldisk.sh); without it the tests skip themselves.  Either the
// rename happens wholly, or both files stay exactly as they were and the
// call gives the failure.
#include <cstring>

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "support/bytes.h"
#include "support/scratch.h"
#include "support/status.h"

namespace {

using qelvm::test::pattern;
using qelvm::test::Scratch;

class Volumes : public Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    ULARGE_INTEGER total = {};
    if (!GetDiskFreeSpaceExA("V:\\", nullptr, &total, nullptr) || total.QuadPart > (1u << 20)) {
      GTEST_SKIP() << "no second small volume at V: (mounting a tmpfs needs root)";
    }
    other_ = "V:\\" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(other_.c_str(), nullptr));
  }
  void TearDown() override {
    if (!other_.empty()) {
      for (const char *name : {"\\target.txt", "\\source.txt"}) {
        SetFileAttributesA((other_ + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA((other_ + name).c_str());
      }
      RemoveDirectoryA(other_.c_str());
    }
    Scratch::TearDown();
  }

  // Nothing the rename parked or copied is left in a directory.
  static bool leftNothingIn(const std::string &dir) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((dir + "\\qvm*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return true;
    FindClose(find);
    return false;
  }

  // Whether a file holds exactly `bytes` (told by length, not by content).
  static ::testing::AssertionResult holds(const std::string &path, const std::string &bytes) {
    const std::string got = readFile(path);
    if (got == bytes) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " holds " << got.size()
                                         << " other bytes, not the " << bytes.size() << " it held";
  }

  std::string other_;  // a directory of this test's own on V:
};

TEST_F(Volumes, ARenameOntoAFileOfTheOtherVolumeReplacesIt) {
  for (bool toV : {true, false}) {
    const std::string source = toV ? path("source.txt") : other_ + "\\source.txt";
    const std::string target = toV ? other_ + "\\target.txt" : path("target.txt");
    writeFile(source, pattern(5000));
    setLocalWriteTime(source, SYSTEMTIME{2001, 5, 0, 6, 7, 8, 10, 0});
    writeFile(target, "twelve bytes");
    FileSpec from = nativeSpec(source), to = nativeSpec(target);
    DosDateTime stamp;
    ASSERT_STATUS(FMTime(&from, &stamp), VME_OK);
    ASSERT_STATUS(FMRename(&from, &to), VME_OK) << source;
    EXPECT_STREQ(from.name, target.c_str());
    EXPECT_TRUE(holds(target, pattern(5000)));
    EXPECT_FALSE(exists(source));
    DosDateTime moved;
    EXPECT_STATUS(FMTime(&from, &moved), VME_OK);
    EXPECT_EQ(moved, stamp) << "a move keeps the last-write time";
    EXPECT_TRUE(leftNothingIn(dir()));
    EXPECT_TRUE(leftNothingIn(other_));
    DeleteFileA(target.c_str());
  }
}

// Each way a rename across volumes fails: the target volume too full for
// the source, a read-only source, a source another program holds open
// without delete sharing, a read-only target.
TEST_F(Volumes, AFailedRenameLeavesBothFilesAsTheyWere) {
  const std::string source = path("source.txt"), target = other_ + "\\target.txt";
  struct Case {
    const char *what;
    std::size_t sourceBytes;
    DWORD sourceAttributes, targetAttributes;
    bool holdSource;
    VMError status;
  } cases[] = {
      {"full target volume", 400 * 1024, FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL, false,
       VME_DISKFULL},
      {"read-only source", 5000, FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_NORMAL, false,
       ERROR_ACCESS_DENIED},
      {"source held open", 5000, FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL, true,
       ERROR_SHARING_VIOLATION},
      {"read-only target", 5000, FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_READONLY, false,
       ERROR_ACCESS_DENIED},
  };
  for (const Case &c : cases) {
    writeFile(source, pattern(c.sourceBytes));
    writeFile(target, "twelve bytes");
    ASSERT_TRUE(SetFileAttributesA(source.c_str(), c.sourceAttributes));
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), c.targetAttributes));
    HANDLE holder =
        c.holdSource ? CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                     : INVALID_HANDLE_VALUE;
    FileSpec from = nativeSpec(source), to = nativeSpec(target);
    EXPECT_STATUS(FMRename(&from, &to), c.status) << c.what;
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    EXPECT_STREQ(from.name, source.c_str()) << c.what;
    EXPECT_TRUE(holds(source, pattern(c.sourceBytes))) << c.what;
    EXPECT_TRUE(holds(target, "twelve bytes")) << c.what;
    EXPECT_EQ(GetFileAttributesA(source.c_str()) & FILE_ATTRIBUTE_READONLY,
              c.sourceAttributes & FILE_ATTRIBUTE_READONLY)
        << c.what;
    EXPECT_EQ(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY,
              c.targetAttributes & FILE_ATTRIBUTE_READONLY)
        << c.what;
    EXPECT_TRUE(leftNothingIn(dir())) << c.what;
    EXPECT_TRUE(leftNothingIn(other_)) << c.what;
    SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
