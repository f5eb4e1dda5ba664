// The logic's fault sweep against the test platform: a scenario run once
// per failure point, with the nth fallible call of the room failing (and,
// in a second pass, every call from the nth on), until a run reaches no
// n.  At every n: each status word is one the library defines, nothing is
// left held (handles, memory blocks), and the scenario's data checks hold.
// Under the native build's sanitizers this also runs every failure path of
// the logic with its memory checked.
#include <cstdio>
#include <functional>
#include <string>

#include "fm/logic_fixture.h"

namespace qelvm::test {
namespace {

VMDWord QELVMCALLBACK keepGoing(VMDWord, VMDWord, VMDWord) { return 1; }

// Runs `scenario` for n = 1, 2, ... (each on a fresh store made by
// `arrange`) until a run completes without failing a call; returns the
// number of failure points, and prints it.
long sweep(const char *what, bool persistent, const std::function<void()> &arrange,
           const std::function<void(bool persistent)> &scenario) {
  long n = 1;
  for (;; ++n) {
    store().reset();
    arrange();
    store().failNth("", n, 0, persistent);
    {
      SCOPED_TRACE("failure point " + std::to_string(n) + (persistent ? " on" : ""));
      scenario(persistent);
      const std::string failed = store().failedOp;
      EXPECT_EQ(store().openHandles(), 0) << "after " << failed;
      EXPECT_EQ(store().liveBlocks(), 0) << "after " << failed;
      if (failed.empty()) break;
    }
  }
  std::printf("[logic-sweep] %s: %ld failure points%s\n", what, n - 1,
              persistent ? " with every later call failing" : " injected once");
  return n - 1;
}

#define EXPECT_STATUS_WORD(call)                                        \
  [&] {                                                                 \
    const VMError status_ = (call);                                     \
    EXPECT_TRUE(isStatusWord(status_)) << #call << " gave " << status_; \
    return status_;                                                     \
  }()

// Copy with progress, then rename the copy across volumes onto a file
// there: a failed copy leaves no destination (an empty one when the
// destination's write-access check failed at its creation, a whole one
// when only its stamp could not be set), and the rename happens wholly or
// leaves both files as they were.
TEST(LogicSweep, CopyAndRenameAcrossVolumes) {
  const std::string bytes = pattern(300000);
  auto arrange = [&] {
    store().put("C:\\WORK\\s.bin", bytes);
    store().put("V:\\WORK\\t.bin", "old target");
  };
  auto scenario = [&](bool persistent) {
    FileSpec src, copy, target;
    fmWInitFS(&src, "C:\\WORK\\s.bin", 0);
    fmWInitFS(&copy, "C:\\WORK\\copy.bin", 0);
    fmWInitFS(&target, "V:\\WORK\\t.bin", 0);
    if (EXPECT_STATUS_WORD(fmCopyEx(&src, &copy, keepGoing, 0)) != VME_OK) {
      const std::string left = store().bytesOf("C:\\WORK\\copy.bin");
      const std::string &failed = store().failedOp;
      const bool stampOnly = failed == "localToUniversal" || failed == "setLastWrite";
      if (!persistent) {
        EXPECT_TRUE(left == "(none)" || left.empty() || (stampOnly && left == bytes)) << failed;
      }
      return;
    }
    EXPECT_EQ(store().bytesOf("C:\\WORK\\copy.bin"), bytes);
    const VMError renamed = EXPECT_STATUS_WORD(fmRename(&copy, &target));
    if (persistent) return;  // a platform that stays broken cannot be undone
    EXPECT_EQ(store().bytesOf("V:\\WORK\\t.bin"), renamed ? "old target" : bytes);
    EXPECT_EQ(store().bytesOf("C:\\WORK\\copy.bin"), renamed ? bytes : "(none)");
    // Only a failed delete of the old target's backup, once the rename is
    // done, leaves a name of the rename's own behind (qvbXXXX.tmp).
    const bool backupMayStay = renamed == VME_OK && store().failedOp == "deleteFile";
    for (const char *dir : {"C:\\WORK", "V:\\WORK"}) {
      for (const std::string &name : store().listing(dir)) {
        if (name.rfind("QVM", 0) == 0) ADD_FAILURE() << dir << "\\" << name;
        if (name.rfind("QVB", 0) == 0) {
          EXPECT_TRUE(backupMayStay) << dir << "\\" << name;
        }
      }
    }
  };
  for (bool persistent : {false, true}) {
    EXPECT_GT(sweep("copy and rename across volumes", persistent, arrange, scenario), 20);
  }
}

// A buffered native file written, flushed, detached and read back: what a
// flush reported written is on disk.
TEST(LogicSweep, BufferedDetachedFile) {
  const std::string bytes = pattern(5000);
  auto scenario = [&](bool) {
    FileSpec spec;
    fmWInitFS(&spec, "C:\\WORK\\b.bin", 0);
    bool flushed = false;
    if (EXPECT_STATUS_WORD(fmOpenCreate(&spec)) == VME_OK) {
      const FMBufReqParms request = {4096, 1024, 3, 0};
      bool ok = EXPECT_STATUS_WORD(fmBufRequestBuffering(&spec, &request)) == VME_OK;
      for (std::size_t at = 0; ok && at < bytes.size(); at += 100) {
        ok = EXPECT_STATUS_WORD(writeCore(&spec, static_cast<VMDWord>(at), 100, bytes.data() + at,
                                          true)) == VME_OK;
      }
      flushed = ok && EXPECT_STATUS_WORD(fmFlush(&spec)) == VME_OK;
      spec.flags |= FSF_DETACHED;
      ok = flushed && EXPECT_STATUS_WORD(fmFlush(&spec)) == VME_OK &&
           EXPECT_STATUS_WORD(fmSeek(&spec, 0)) == VME_OK;
      char back[100];
      for (int i = 0; ok && i < 20; ++i) {
        VMWord done = 0;
        ok = EXPECT_STATUS_WORD(fmSeqRead(&spec, 100, back, &done)) == VME_OK;
        if (ok) {
          EXPECT_EQ(std::string(back, 100), bytes.substr(i * 100, 100));
        }
      }
    }
    fmClose(&spec);
    if (flushed) {
      EXPECT_EQ(store().bytesOf("C:\\WORK\\b.bin"), bytes);
    }
  };
  for (bool persistent : {false, true}) {
    EXPECT_GT(sweep(
                  "buffered detached file", persistent, [] {}, scenario),
              20);
  }
}

}  // namespace
}  // namespace qelvm::test
