// The frame as a host sees it through the import library.
#include <gtest/gtest.h>

#include "qelvm32.h"

extern "C" int qelvm_header_c_filespec_size(void);

namespace {

TEST(Header, CompilesAsCWithTheSameLayout) {
  EXPECT_EQ(qelvm_header_c_filespec_size(), 292);
  EXPECT_EQ(sizeof(FileSpec), 292u);
}

TEST(VMRevision, IsFixed) { EXPECT_EQ(VMRevision(), 0x0207FFFFu); }

// Every Windows the library supports (XP to 11, WOW64 included) is of the
// NT family, and so is the platform Wine reports: kind 3.
TEST(VMGetSystemVersion, ReportsWindowsNT) { EXPECT_EQ(VMGetSystemVersion(), 3u); }

}  // namespace
