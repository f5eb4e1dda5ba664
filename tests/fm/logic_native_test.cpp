// Native files against the test platform where the platform's own failures
// cannot be had under Wine: the write-access check's close and reopen.
#include <string>

#include "fm/logic_fixture.h"

namespace qelvm::test {
namespace {

constexpr unsigned long kAccessDenied = 5;    // ERROR_ACCESS_DENIED
constexpr unsigned long kNegativeSeek = 131;  // ERROR_NEGATIVE_SEEK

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

}  // namespace
}  // namespace qelvm::test
