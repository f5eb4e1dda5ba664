// Native files against the test platform: the write-access check's close
// and reopen, whose failures cannot be had under Wine; how often a
// buffered writer measures the file.
#include <string>

#include "fm/logic_fixture.h"

namespace qelvm::test {
namespace {

// A flush and a write-access check whose write-out of pending data fails
// and whose own reopen fails too give the write-out's status: bytes the
// host was told were written are missing, which matters more.
TEST_F(Logic, AFailedWriteOutOutranksAFailedReopen) {
  struct Case {
    const char *what;
    VMError (*run)(FileSpec *spec);
  } cases[] = {
      {"flush", [](FileSpec *spec) { return fmFlush(spec); }},
      {"write-access check", [](FileSpec *spec) { return fmCheckAccess(spec); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    disk.reset();
    disk.put("C:\\WORK\\p.txt", "0123456789");
    FileSpec spec = native("C:\\WORK\\p.txt");
    ASSERT_STATUS(fmOpen(&spec, FM_MODE_WRITE), VME_OK);
    const FMBufReqParms request = {256, 0, 0, 0};
    ASSERT_STATUS(fmBufRequestBuffering(&spec, &request), VME_OK);
    ASSERT_STATUS(writeCore(&spec, 10, 4, "more", true), VME_OK);  // pending
    disk.failNth("write", 1, kWriteFault);
    disk.beforeCall = [this](const char *op) {
      if (std::string(op) == "closeFile") disk.failNth("openFile", 1, kAccessDenied);
    };
    EXPECT_STATUS(c.run(&spec), static_cast<VMError>(kWriteFault));
    disk.beforeCall = nullptr;
    EXPECT_EQ(spec.flags & FSF_OPEN, 0) << "the reopen failed as well";
    disk.failNth("", 0);
    fmClose(&spec);
  }
}

// The check re-stamps the file, closes it and opens it again at curPos,
// with the platform's critical-error boxes off meanwhile.  A close that
// fails gives VME_ACCESS and a reopen that is refused its mapped error:
// the file counts as closed then, holding no handle.  A reopen whose seek
// fails keeps the file open without a handle (the next operation takes it
// back by name).  The host's error mode comes back every time.
TEST_F(Logic, TheWriteAccessCheckReportsAFailedCloseOrReopen) {
  struct Case {
    const char *op;  // the call that fails
    VMError status;
    bool open;
  } cases[] = {
      {"", VME_OK, true},
      {"closeFile", VME_ACCESS, false},
      {"openFile", static_cast<VMError>(kAccessDenied), false},
      {"seek", VME_FAILED, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.op);
    disk.reset();
    disk.errorMode = 7;  // the host's own
    disk.put("C:\\WORK\\w.bin", "0123456789");
    FileSpec spec = native("C:\\WORK\\w.bin");
    ASSERT_STATUS(fmOpen(&spec, FM_MODE_WRITE), VME_OK);
    spec.curPos = 4;
    if (c.op[0]) disk.failNth(c.op, 1, c.op == std::string("seek") ? kNegativeSeek : kAccessDenied);
    EXPECT_STATUS(fmCheckAccess(&spec), c.status);
    EXPECT_EQ((spec.flags & FSF_OPEN) != 0, c.open);
    EXPECT_EQ(spec.osHandle != 0, c.status == VME_OK);
    EXPECT_EQ(disk.errorMode, 7u);
    EXPECT_EQ(disk.openHandles(), c.status == VME_OK ? 1 : 0);
    fmClose(&spec);
    EXPECT_EQ(disk.bytesOf("C:\\WORK\\w.bin"), "0123456789");
  }
}

// A buffered writer measures the file once per pending run, unless others
// may change the file between the library's calls: a file shared for
// writing (mode 300) or detached is measured at every write.
TEST_F(Logic, ABufferedWriterMeasuresAFileOthersMayWriteAtEveryWrite) {
  struct Case {
    VMDWord mode;
    bool detached;
    long measured;
  } cases[] = {
      {FM_MODE_WRITE, false, 1},
      {FM_MODE_SHAREWRITE, false, 10},
      {FM_MODE_WRITE, true, 10},
  };
  const std::string bytes = "0123456789";
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << (c.detached ? " detached" : ""));
    disk.reset();
    disk.put("C:\\WORK\\b.bin", "");
    FileSpec spec = native("C:\\WORK\\b.bin");
    ASSERT_STATUS(fmOpen(&spec, c.mode), VME_OK);
    const FMBufReqParms request = {512, 0, 0, 0};
    ASSERT_STATUS(fmBufRequestBuffering(&spec, &request), VME_OK);
    if (c.detached) {
      spec.flags |= FSF_DETACHED;
      ASSERT_STATUS(fmFlush(&spec), VME_OK);
    }
    disk.failNth("", 0);  // counts from here
    for (VMDWord at = 0; at < 100; at += 10) {
      ASSERT_STATUS(writeCore(&spec, at, 10, bytes.data(), true), VME_OK);
    }
    EXPECT_EQ(disk.callsOf["seekEnd"], c.measured);
    EXPECT_EQ(disk.callsOf["write"], 0);  // all of it pending
    fmClose(&spec);
    EXPECT_EQ(disk.bytesOf("C:\\WORK\\b.bin").size(), 100u);
  }
}

}  // namespace
}  // namespace qelvm::test
