// The copy and the write core against the test platform: what the
// platform is asked to write (the destination once; between two native
// files in spans of eight steps), what a host sees of it (the same
// progress calls, cancel, failures), and a full volume during a write.
#include <cstddef>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fm/logic_fixture.h"
#include "support/stringfs.h"

namespace qelvm::test {
namespace {

constexpr VMDWord kStep = 63488;  // the copy's step: its largest buffer

// The progress calls of one copy, and the call that cancels (0: none).
std::vector<std::pair<VMDWord, VMDWord>> g_calls;
VMDWord g_cancelAt = 0;

VMDWord QELVMCALLBACK recordProgress(VMDWord user, VMDWord total, VMDWord done) {
  g_calls.emplace_back(total, done);
  return g_cancelAt && done == g_cancelAt ? 0 : 1;
}

// The calls a copy of len bytes makes when it ends after `steps` steps
// (all of them: len), or cancels at its step `steps`.
std::vector<std::pair<VMDWord, VMDWord>> expectedCalls(VMDWord len, VMDWord steps) {
  std::vector<std::pair<VMDWord, VMDWord>> calls = {{len, 0}};
  for (VMDWord k = 1; k <= steps; ++k) calls.emplace_back(len, k * kStep < len ? k * kStep : len);
  calls.emplace_back(len, len);
  return calls;
}

class Copy : public Logic {
 protected:
  void SetUp() override {
    Logic::SetUp();
    g_calls.clear();
    g_cancelAt = 0;
  }
};

// The destination's length is reserved, not written: the disk writes each
// byte of the copy once, and the copy carries the source's stamp.
TEST_F(Copy, TheDestinationIsWrittenOnceAndCarriesTheStamp) {
  const std::string bytes = pattern(100000);
  disk.put("C:\\WORK\\s.bin", bytes);
  disk.advance(90);
  play(Windows::ZeroFillingWrites);
  FileSpec src = native("C:\\WORK\\s.bin"), dst = native("C:\\WORK\\d.bin");
  EXPECT_STATUS(fmCopyEx(&src, &dst, nullptr, 0), VME_OK);
  EXPECT_EQ(disk.bytesOf("C:\\WORK\\d.bin"), bytes);
  EXPECT_EQ(diskBytesWritten(), bytes.size());
  DosDateTime a = 0, b = 1;
  EXPECT_STATUS(fmTime(&src, &a), VME_OK);
  EXPECT_STATUS(fmTime(&dst, &b), VME_OK);
  EXPECT_EQ(a, b);
}

// Between two native files the platform moves eight steps per transfer
// (a whole number of pages); the host sees every step as before.  Where
// the span's block cannot be had, the steps are the transfers.
TEST_F(Copy, LargerPlatformTransfersKeepTheProgressCalls) {
  const VMDWord len = 20 * kStep + 30240;
  struct Case {
    VMDWord largestBlock;
    std::vector<VMDWord> writes;
  } cases[] = {
      {1u << 24, {8 * kStep, 8 * kStep, 4 * kStep + 30240}},
      {kStep, {}},  // 20 of kStep and one of 30,240
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.largestBlock);
    disk.reset();
    g_calls.clear();
    disk.largestBlock = c.largestBlock;
    if (c.writes.empty()) {
      c.writes.assign(20, kStep);
      c.writes.push_back(30240);
    }
    const std::string bytes = pattern(len);
    disk.put("C:\\WORK\\s.bin", bytes);
    FileSpec src = native("C:\\WORK\\s.bin"), dst = native("C:\\WORK\\d.bin");
    EXPECT_STATUS(fmCopyEx(&src, &dst, recordProgress, 7), VME_OK);
    EXPECT_EQ(g_calls, expectedCalls(len, 21));
    EXPECT_EQ(disk.writeSizes, c.writes);
    EXPECT_EQ(disk.bytesOf("C:\\WORK\\d.bin"), bytes);
  }
}

// A cancel inside a span stops at its step: no later transfer, the final
// call, the destination deleted.
TEST_F(Copy, ACancelInsideASpanStopsAtItsStep) {
  const VMDWord len = 20 * kStep;
  disk.put("C:\\WORK\\s.bin", pattern(len));
  FileSpec src = native("C:\\WORK\\s.bin"), dst = native("C:\\WORK\\d.bin");
  g_cancelAt = 3 * kStep;
  EXPECT_STATUS(fmCopyEx(&src, &dst, recordProgress, 0), VME_FAILED);
  EXPECT_EQ(g_calls, expectedCalls(len, 3));
  EXPECT_EQ(disk.writeSizes, std::vector<VMDWord>{8 * kStep});
  EXPECT_FALSE(disk.exists("C:\\WORK\\d.bin"));
  EXPECT_EQ(disk.bytesOf("C:\\WORK\\s.bin"), pattern(len));
}

// A span whose write fails is done again in plain steps: the steps before
// the failure are reported, and the failure is the step's own.
TEST_F(Copy, ASpanThatFailsIsDoneAgainStepByStep) {
  const VMDWord len = 20 * kStep;
  disk.put("C:\\WORK\\s.bin", pattern(len));
  FileSpec src = native("C:\\WORK\\s.bin"), dst = native("C:\\WORK\\d.bin");
  disk.failNth("write", 2, kDiskFull, true);  // the disk is full from the second span on
  EXPECT_STATUS(fmCopyEx(&src, &dst, recordProgress, 0), VME_DISKFULL);
  EXPECT_EQ(g_calls, expectedCalls(len, 8));
  EXPECT_EQ(disk.writeSizes, (std::vector<VMDWord>{8 * kStep, 8 * kStep, kStep}));
  EXPECT_FALSE(disk.exists("C:\\WORK\\d.bin"));
}

// ---- An installed file system sees the copy's own steps ---------------------

TEST_F(Copy, AnInstalledFileSystemSeesTheCopysOwnSteps) {
  const std::string bytes = pattern(100000);
  disk.put("C:\\WORK\\s.bin", bytes);
  VMShort id = 0;
  stringFiles() = {};
  ASSERT_STATUS(fmInstall(&kStringFs, &id), VME_OK);
  FileSpec src = native("C:\\WORK\\s.bin"), dst;
  ASSERT_STATUS(fmCreateSpec(&dst, id, 0, "copy", nullptr), VME_OK);
  EXPECT_STATUS(fmCopyEx(&src, &dst, recordProgress, 0), VME_OK);
  EXPECT_EQ(stringFiles().files["copy"], bytes);
  EXPECT_EQ(stringFiles().writes, (std::vector<VMDWord>{kStep, 100000 - kStep}));
  EXPECT_EQ(g_calls, expectedCalls(100000, 2));
  fmUninstall(id);
}

// ---- A full volume during a write ---------------------------------------------

// A write that fills the volume gives 99 with what fitted on disk, also
// where the platform first reports a short write as done.
TEST_F(Logic, AWriteThatFillsTheVolumeGives99) {
  for (bool shortFirst : {false, true}) {
    SCOPED_TRACE(shortFirst);
    disk.reset();
    disk.setCapacity('V', 10000);
    disk.shortWritesWhenFull = shortFirst;
    FileSpec spec = native("V:\\WORK\\f.bin");
    ASSERT_STATUS(fmOpenCreate(&spec), VME_OK);
    const std::string bytes = pattern(30000);
    EXPECT_STATUS(writeCore(&spec, 0, 30000, bytes.data(), true), VME_DISKFULL);
    EXPECT_EQ(disk.bytesOf("V:\\WORK\\f.bin"), shortFirst ? bytes.substr(0, 10000) : "");
    fmClose(&spec);
  }
}

}  // namespace
}  // namespace qelvm::test
