// The DLL's instruction set is i686 with SSE2: on a processor without SSE2
// the load is refused cleanly (the entry point returns FALSE before any code
// built for SSE2 runs; the detach that follows does nothing) instead of
// faulting at the first SSE2 instruction.  Played through loadhost, which
// resolves the shipped DLL's imports itself and tells it, through
// IsProcessorFeaturePresent, that the processor has no SSE2.
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "support/run.h"

namespace {

class Baseline : public qelvm::test::Scratch {
 protected:
  std::string load(const char *how) {
    const std::string bin = qelvm::test::programDir();
    return qelvm::test::runProgram(bin + "reliability_loadhost.exe",
                                   "\"" + bin + "QELVM32.dll\" 0 \"\" " + how)
        .output;
  }
};

TEST_F(Baseline, LoadIsRefusedCleanlyWithoutSse2) {
  const std::string with = load("sse2");
  EXPECT_NE(with.find("attach=1 "), std::string::npos) << with;
  EXPECT_NE(with.find("revision=0207ffff"), std::string::npos) << with;

  const std::string without = load("nosse2");
  EXPECT_NE(without.find("attach=0 "), std::string::npos) << without;
  EXPECT_NE(without.find(" held=0"), std::string::npos) << without;  // nothing started
}

}  // namespace
