// The faults the sweeps and the soak found, each pinned by a direct case:
// a failed length query is reported, not taken for a length of 0; the
// buffering layer's write-out leaves the position where the host left it;
// a file that counts as closed gives its buffering block back at FMClose.
#include <windows.h>

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "fm/scratch.h"
#include "qelvm32.h"
#include "reliability/faults.h"
#include "reliability/sweep.h"

namespace {

class Mends : public qelvm::test::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    ASSERT_NE(rel::hookedLibrary(), nullptr);
  }
  // A native file of `bytes`, open for writing.
  FileSpec openFile(const std::string &bytes) {
    writeFile(path("f.dat"), bytes);
    FileSpec f = nativeSpec(path("f.dat"));
    EXPECT_EQ(FMOpen(&f, FM_MODE_WRITE), 0);
    return f;
  }
};

// The platform's end-of-file query (the first positioning of these calls
// on an attached file) fails: the call reports the mapped error (25) and
// the file keeps its bytes.
TEST_F(Mends, FailedLengthQueryIsReported) {
  struct Case {
    const char *what;
    VMError (*call)(FileSpec *);
  } cases[] = {
      {"FMSetEOF to a greater length", [](FileSpec *f) { return FMSetEOF(f, 20); }},
      {"FMSetEOF to a smaller length", [](FileSpec *f) { return FMSetEOF(f, 3); }},
      {"FMSeek", [](FileSpec *f) { return FMSeek(f, 2); }},
      {"FMSeqRead", [](FileSpec *f) {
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

TEST_F(Mends, CopyWhoseSourceLengthFailsIsNoEmptyCopy) {
  writeFile(path("src.dat"), std::string(5000, 'x'));
  FileSpec src = nativeSpec(path("src.dat")), dst = nativeSpec(path("dst.dat"));
  // Both open, so that the source's length query is the copy's first
  // positioning.
  ASSERT_EQ(FMOpen(&src, FM_MODE_READ), 0);
  ASSERT_EQ(FMOpenCreate(&dst), 0);
  rel::arm(1, "SetFilePointer");
  VMError st = FMCopy(&src, &dst);
  rel::disarm();
  EXPECT_EQ(st, ERROR_SEEK);
  EXPECT_FALSE(exists(path("dst.dat")));
  FMClose(&src);
}

// Pending bytes written out by a flush or a new buffering request: curPos
// stays where the host's last operation put it, for both file kinds.
TEST_F(Mends, WriteOutKeepsThePosition) {
  VMShort id = -1;
  ASSERT_EQ(MFInstallSFM(&id), 0);
  for (bool memory : {false, true}) {
    FileSpec f;
    memset(&f, 0xa5, sizeof f);
    if (memory) {
      ASSERT_EQ(FMCreateSpec(&f, id, 0, "m", 0), 0);
      ASSERT_EQ(FMOpenCreate(&f), 0);
      ASSERT_EQ(FMWrite(&f, 0, 40, std::string(40, 'a').c_str()), 0);  // straight through
    } else {
      f = openFile(std::string(40, 'a'));
    }
    FMBufReqParms req = {512, 0, 0, 0};
    ASSERT_EQ(FMBufRequestBuffering(&f, &req), 0);
    ASSERT_EQ(FMWrite(&f, 0, 10, "bbbbbbbbbb"), 0);  // pending
    ASSERT_EQ(FMSeek(&f, 30), 0);
    EXPECT_EQ(FMFlush(&f), 0);
    EXPECT_EQ(FMTell(&f), 30u) << (memory ? "memory" : "native");
    ASSERT_EQ(FMWrite(&f, 0, 10, "cccccccccc"), 0);
    ASSERT_EQ(FMSeek(&f, 25), 0);
    req.writeSize = 1024;  // another request: the run goes out first
    EXPECT_EQ(FMBufRequestBuffering(&f, &req), 0);
    EXPECT_EQ(FMTell(&f), 25u) << (memory ? "memory" : "native");
    VMWord done = 0;
    EXPECT_EQ(FMSeqWrite(&f, 2, "zz", &done), 0);
    char back[40];
    EXPECT_EQ(FMRead(&f, 0, 40, back), 0);
    EXPECT_EQ(std::string(back, 40), "cccccccccc" + std::string(15, 'a') + "zz" +
                                         std::string(13, 'a'));
    FMClose(&f);
    if (memory) FMDelete(&f);
  }
  MFUninstallSFM();
}

// A detached buffered file whose handle cannot be taken back counts as
// closed; FMClose still frees its buffering block and buffers.
TEST_F(Mends, CloseFreesTheBlockOfAFileThatCountsAsClosed) {
  FileSpec f = openFile("0123456789");
  rel::beginLedger();
  FMBufReqParms req = {256, 128, 2, 0};
  ASSERT_EQ(FMBufRequestBuffering(&f, &req), 0);
  f.flags |= FSF_DETACHED;
  ASSERT_EQ(FMFlush(&f), 0);
  rel::arm(1, "CreateFileA");
  char buf[4];
  EXPECT_EQ(FMRead(&f, 0, 200, buf), ERROR_ACCESS_DENIED);
  rel::disarm();
  EXPECT_EQ(f.flags & FSF_OPEN, 0);
  FMClose(&f);
  EXPECT_EQ(f.bufSlot, 0);
  EXPECT_TRUE(rel::heldResources().empty()) << rel::heldResources().front();
}

}  // namespace
