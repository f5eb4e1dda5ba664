// The frame as a host sees it through the import library.
#include <gtest/gtest.h>

#include "qelvm32.h"

extern "C" int qelvm_header_c_filespec_size(void);

namespace {

TEST(Header, CompilesAsCWithTheSameLayout) {
  EXPECT_EQ(qelvm_header_c_filespec_size(), 292);
  EXPECT_EQ(sizeof(FileSpec), 292u);
}

TEST(VMRevision, IsFixed) {
  EXPECT_EQ(VMRevision(), 0x0207FFFFu);
  EXPECT_EQ(VMRevision(), 0x0207FFFFu);
}

TEST(VMGetSystemVersion, ReportsAKnownPlatformKind) {
  VMDWord kind = VMGetSystemVersion();
  EXPECT_TRUE(kind == 2 || kind == 3 || kind == 4) << kind;
}

}  // namespace
