// Reads, writes, positions, lengths and flush on native files through the
// DLL, each test in its own scratch directory.
#include <cstring>

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "reliability/hooked.h"
#include "support/bytes.h"
#include "support/scratch.h"
#include "support/status.h"

namespace {

using qelvm::test::pattern;
using qelvm::test::Scratch;

class Transfer : public Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    writeFile(path("f.bin"), pattern(1000));
    spec_ = nativeSpec(path("f.bin"));
    ASSERT_STATUS(FMOpen(&spec_, 1), VME_OK);
  }
  void TearDown() override {
    FMClose(&spec_);
    Scratch::TearDown();
  }
  FileSpec spec_;
};

TEST_F(Transfer, ReadsAndTheirPositions) {
  // Positions at or above 2^31 are beyond the platform's signed seek: the
  // mapped error of the refused seek (131, negative seek, is 0xFFFF).
  struct Case {
    VMDWord pos;
    VMWord count;
    VMError status;
    VMDWord curPos;
    std::size_t delivered;
  } cases[] = {
      {0, 10, VME_OK, 10, 10},
      {990, 10, VME_OK, 1000, 10},
      {950, 100, VME_TRANSFER, 1000, 50},  // short: what there was, curPos past it
      {1000, 10, VME_TRANSFER, 7, 0},      // nothing delivered
      {5000, 10, VME_TRANSFER, 7, 0},
      {0, 0, VME_TRANSFER, 7, 0},  // a read of nothing
      {0x80000000u, 10, VME_FAILED, 7, 0},
      {0xFFFFFFFFu, 1, VME_FAILED, 7, 0},
  };
  const std::string data = pattern(1000);
  for (const Case &c : cases) {
    char buffer[128];
    std::memset(buffer, 0xa5, sizeof buffer);
    spec_.curPos = 7;
    EXPECT_STATUS(FMRead(&spec_, c.pos, c.count, buffer), c.status) << c.pos;
    EXPECT_EQ(spec_.curPos, c.curPos) << c.pos;
    if (c.delivered) {
      EXPECT_EQ(std::string(buffer, c.delivered), data.substr(c.pos, c.delivered));
    }
    EXPECT_EQ(static_cast<VMByte>(buffer[c.delivered]), 0xa5) << c.pos;
    EXPECT_NE(spec_.flags & FSF_OPEN, 0);
  }
}

TEST_F(Transfer, WritesAndTheirPositions) {
  EXPECT_STATUS(FMWrite(&spec_, 500, 0, "x"), VME_OK);  // a write of nothing succeeds
  EXPECT_EQ(spec_.curPos, 500u);
  EXPECT_STATUS(FMWrite(&spec_, 2, 3, "xyz"), VME_OK);
  EXPECT_EQ(spec_.curPos, 5u);
  EXPECT_STATUS(FMWrite(&spec_, 1200, 4, "tail"), VME_OK);  // past the end: extends
  EXPECT_EQ(spec_.curPos, 1204u);
  for (VMDWord pos : {0x80000000u, 0xFFFFFFF0u}) {
    EXPECT_STATUS(FMWrite(&spec_, pos, 4, "high"), VME_FAILED) << pos;
    EXPECT_EQ(spec_.curPos, 1204u);
  }
  EXPECT_STATUS(FMSetEOF(&spec_, 0x80000001u), VME_FAILED);  // its space lands at 2^31

  VMWord done = 0xa5a5;
  EXPECT_STATUS(FMSeek(&spec_, 1204), VME_OK);
  EXPECT_STATUS(FMSeqWrite(&spec_, 3, "end", &done), VME_OK);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(FMTell(&spec_), 1207u);
  FMClose(&spec_);
  std::string expect = pattern(1000);
  expect.replace(2, 3, "xyz");
  expect += std::string(200, '\0') + "tailend";
  EXPECT_EQ(readFile(path("f.bin")), expect);
}

TEST_F(Transfer, SequentialReadsAreCutToWhatIsLeft) {
  char buffer[128];
  VMWord done = 0xa5a5;
  spec_.curPos = 950;
  EXPECT_STATUS(FMSeqRead(&spec_, 100, buffer, &done), VME_OK);
  EXPECT_EQ(done, 50);
  EXPECT_EQ(FMTell(&spec_), 1000u);
  EXPECT_EQ(std::string(buffer, 50), pattern(1000).substr(950));
  done = 0xa5a5;
  EXPECT_STATUS(FMSeqRead(&spec_, 100, buffer, &done), VME_EOF);
  EXPECT_EQ(done, 0xa5a5);  // not written at the end
  spec_.curPos = 0;
  EXPECT_STATUS(FMSeqRead(&spec_, 0, buffer, &done), VME_TRANSFER);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(FMTell(&spec_), 1000u);  // left at the end by the length query
  spec_.curPos = 0;
  EXPECT_STATUS(FMSeqRead(&spec_, 4, buffer, nullptr), VME_OK);
}

TEST_F(Transfer, SeekStopsAtTheEnd) {
  EXPECT_STATUS(FMSeek(&spec_, 1000), VME_OK);
  EXPECT_EQ(FMTell(&spec_), 1000u);
  EXPECT_STATUS(FMSeek(&spec_, 3), VME_OK);
  EXPECT_EQ(FMTell(&spec_), 3u);
  EXPECT_STATUS(FMSeek(&spec_, 1001), VME_TRANSFER);
  EXPECT_EQ(FMTell(&spec_), 1000u);
  EXPECT_STATUS(FMSeek(&spec_, 0x80000000u), VME_TRANSFER);
  EXPECT_EQ(FMTell(nullptr), 0u);
}

TEST_F(Transfer, SetEOFCutsAndExtendsExactly) {
  EXPECT_STATUS(FMSetEOF(&spec_, 1500), VME_OK);
  EXPECT_EQ(FMTell(&spec_), 1500u);
  EXPECT_EQ(FMGetEOF(&spec_), 1500u);
  std::string grown = readFile(path("f.bin"));
  ASSERT_EQ(grown.size(), 1500u);
  EXPECT_EQ(grown.substr(0, 1000), pattern(1000));
  EXPECT_EQ(grown.back(), ' ');
  EXPECT_STATUS(FMSetEOF(&spec_, 1500), VME_OK);  // the same length: nothing done
  EXPECT_STATUS(FMSetEOF(&spec_, 10), VME_OK);
  EXPECT_EQ(FMTell(&spec_), 10u);
  EXPECT_EQ(readFile(path("f.bin")), pattern(10));
  EXPECT_STATUS(FMSetEOF(&spec_, 0), VME_OK);
  EXPECT_EQ(readFile(path("f.bin")), "");
}

TEST_F(Transfer, LengthOfAClosedSpecHoldsNoHandle) {
  // The open FileSpec keeps its handle.
  VMDWord handle = spec_.osHandle;
  EXPECT_EQ(FMGetEOF(&spec_), 1000u);
  EXPECT_EQ(spec_.osHandle, handle);
  FMClose(&spec_);  // its write access would keep a reader that shares no writing out

  FileSpec closed = nativeSpec(path("f.bin"));
  EXPECT_EQ(FMGetEOF(&closed), 1000u);
  EXPECT_EQ(closed.curPos, 1000u);
  EXPECT_EQ(closed.osHandle, 0u);
  FileSpec missing = nativeSpec(path("none.bin"));
  missing.curPos = 5;
  EXPECT_EQ(FMGetEOF(&missing), 0u);
  EXPECT_EQ(missing.curPos, 5u);  // untouched when no handle could be had
  EXPECT_EQ(FMGetEOF(nullptr), 0u);
}

TEST_F(Transfer, FlushGivesAFreshHandleOrLetsGo) {
  ASSERT_STATUS(FMWrite(&spec_, 0, 3, "new"), VME_OK);
  ASSERT_STATUS(FMSeek(&spec_, 600), VME_OK);
  ASSERT_STATUS(FMFlush(&spec_), VME_OK);
  ASSERT_NE(spec_.osHandle, 0u);
  EXPECT_EQ(SetFilePointer(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(spec_.osHandle)), 0,
                           nullptr, FILE_CURRENT),
            600u);
  EXPECT_EQ(readFile(path("f.bin")).substr(0, 3), "new");

  spec_.flags |= FSF_DETACHED;
  spec_.savedStamp = 0;
  EXPECT_STATUS(FMFlush(&spec_), VME_OK);
  EXPECT_EQ(spec_.osHandle, 0u);
  DosDateTime stamp;
  ASSERT_STATUS(FMTime(&spec_, &stamp), VME_OK);
  EXPECT_EQ(spec_.savedStamp, stamp);
  EXPECT_NE(spec_.flags & FSF_OPEN, 0);
  EXPECT_STATUS(FMFlush(&spec_), VME_OK);  // nothing held: nothing to do
  EXPECT_STATUS(FMFlush(nullptr), VME_NOSPEC);
}

// Files of 2 GiB and more lie beyond the native limit: every length of
// theirs gives the status of a position the platform cannot reach (0xFFFF),
// never a cut length (a 4 GiB + 10 byte file is not 10 bytes long).
TEST_F(Transfer, FilesBeyondTheNativeLimitHaveNoLength) {
  const std::string name = path("big.bin");
  for (unsigned long long length : {0x8000000Aull, 0x10000000Aull}) {
    if (!sparseFile(name, length)) GTEST_SKIP() << "this disk holds no sparse file of " << length;
    FileSpec big = nativeSpec(name);
    ASSERT_EQ(FMGetEOF(&big), 0u) << length;
    EXPECT_EQ(FMGetPhysSize(&big), 0u) << length;
    ASSERT_STATUS(FMOpen(&big, FM_MODE_READ), VME_OK);
    EXPECT_EQ(FMGetEOF(&big), 0u);
    EXPECT_STATUS(FMSeek(&big, 5), VME_FAILED);
    char buffer[4];
    EXPECT_STATUS(FMSeqRead(&big, 4, buffer, nullptr), VME_FAILED);
    FMClose(&big);
    // A cut acting on no length would shorten the file: it is refused.
    ASSERT_STATUS(FMOpen(&big, FM_MODE_WRITE), VME_OK);
    EXPECT_STATUS(FMSetEOF(&big, 5), VME_FAILED) << length;
    FMClose(&big);
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    ASSERT_TRUE(GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &facts));
    EXPECT_EQ((static_cast<unsigned long long>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow,
              length);
    FileSpec copy = nativeSpec(path("copy.bin"));
    EXPECT_STATUS(FMCopy(&big, &copy), VME_FAILED) << length;
    EXPECT_FALSE(exists(path("copy.bin")));
    DeleteFileA(name.c_str());
  }
}

// A file opened for reading and shared for writing (mode 300) that another
// program extends through a handle of its own: the library, which may not
// take the length it knew for the file's, shows the new length at the next
// FMSeqRead, FMSeek and FMGetEOF, and the new bytes, also through its read
// buffers.
TEST_F(Transfer, AnotherProgramsWritesShowWhereTheyMay) {
  FileSpec shared = nativeSpec(path("shared.bin"));
  writeFile(path("shared.bin"), pattern(300));
  ASSERT_STATUS(FMOpen(&shared, FM_MODE_SHAREWRITE), VME_OK);
  const FMBufReqParms request = {0, 4096, 2, 0};
  ASSERT_STATUS(FMBufRequestBuffering(&shared, &request), VME_OK);
  char out[100];
  VMWord done = 0;
  ASSERT_STATUS(FMSeek(&shared, 200), VME_OK);
  ASSERT_STATUS(FMSeqRead(&shared, 100, out, &done), VME_OK);
  EXPECT_STATUS(FMSeqRead(&shared, 100, out, &done), VME_EOF);

  HANDLE other =
      CreateFileA(path("shared.bin").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  SetFilePointer(other, 0, nullptr, FILE_END);
  ASSERT_TRUE(WriteFile(other, "ten bytes!", 10, &put, nullptr));

  ASSERT_STATUS(FMSeqRead(&shared, 100, out, &done), VME_OK);
  EXPECT_EQ(done, 10);
  EXPECT_EQ(std::string(out, 10), "ten bytes!");
  ASSERT_TRUE(WriteFile(other, "and ten more", 12, &put, nullptr));
  EXPECT_STATUS(FMSeek(&shared, 322), VME_OK);
  ASSERT_TRUE(WriteFile(other, "!", 1, &put, nullptr));
  EXPECT_EQ(FMGetEOF(&shared), 323u);
  CloseHandle(other);
  FMClose(&shared);
}

TEST_F(Transfer, NullSpecsAreRefused) {
  char buffer[4];
  EXPECT_STATUS(FMRead(nullptr, 0, 4, buffer), VME_NOSPEC);
  EXPECT_STATUS(FMWrite(nullptr, 0, 4, buffer), VME_NOSPEC);
  EXPECT_STATUS(FMSeqRead(nullptr, 4, buffer, nullptr), VME_NOSPEC);
  EXPECT_STATUS(FMSeqWrite(nullptr, 4, buffer, nullptr), VME_NOSPEC);
  EXPECT_STATUS(FMSeek(nullptr, 0), VME_NOSPEC);
  EXPECT_STATUS(FMSetEOF(nullptr, 0), VME_NOSPEC);
}

// ---- Cases with the platform failed or stood in for (the hooks) ----

using TransferFaults = rel::Hooked;

// The platform's end-of-file query (the first positioning of these calls
// on an attached file) fails: the call reports the mapped error (ERROR_SEEK) and
// the file keeps its bytes.
TEST_F(TransferFaults, FailedLengthQueryIsReported) {
  struct Case {
    const char *what;
    VMError (*call)(FileSpec *);
  } cases[] = {
      {"FMSetEOF to a greater length", [](FileSpec *f) { return FMSetEOF(f, 20); }},
      {"FMSetEOF to a smaller length", [](FileSpec *f) { return FMSetEOF(f, 3); }},
      {"FMSeek", [](FileSpec *f) { return FMSeek(f, 2); }},
      {"FMSeqRead",
       [](FileSpec *f) {
         char buf[4];
         VMWord done = 0xa5a5;
         VMError st = FMSeqRead(f, 4, buf, &done);
         return done == 0 ? st : VMError(0xdead);
       }},
  };
  for (const Case &c : cases) {
    FileSpec f = openFile("0123456789");
    rel::arm(1, "SetFilePointer");
    VMError st = c.call(&f);
    rel::disarm();
    EXPECT_EQ(st, ERROR_SEEK) << c.what;
    FMClose(&f);
    EXPECT_EQ(readFile(path("f.dat")), "0123456789") << c.what;
  }
}

}  // namespace
