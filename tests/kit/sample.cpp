// A test program with one case of each outcome the kit's runner reports,
// for the kit's own test (kit-test.sh); it is not part of the kit.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/platform.h"

namespace {

int g_casesRunHere = 0;  // in this process

TEST(Sample, Passes) { SUCCEED(); }

TEST(Sample, Fails) { ADD_FAILURE() << "the sample failure"; }

TEST(Sample, Skips) { GTEST_SKIP() << "the sample reason"; }

TEST(Sample, SaysWhichExpectationItApplies) { qelvm::test::expectation("the sample expectation"); }

TEST(Sample, Crashes) {
  RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

// Each case has a process of its own: neither sees the other's run.
TEST(Sample, FirstAloneInItsProcess) { EXPECT_EQ(++g_casesRunHere, 1); }
TEST(Sample, SecondAloneInItsProcess) { EXPECT_EQ(++g_casesRunHere, 1); }

TEST(Sample, DISABLED_IsLeftOut) { FAIL() << "a disabled case ran"; }

class SampleParameter : public ::testing::TestWithParam<int> {};
TEST_P(SampleParameter, Runs) { EXPECT_GE(GetParam(), 0); }
INSTANTIATE_TEST_SUITE_P(Each, SampleParameter, ::testing::Values(0, 1));

}  // namespace
