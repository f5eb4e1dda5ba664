#include <gtest/gtest.h>

#include "frame/status_core.h"
#include "support/status.h"

namespace {

struct OsCase {
  unsigned long error;
  VMError status;
};

TEST(StatusFromOsError, MapsAsTheTableSays) {
  const OsCase cases[] = {
      {0, 0xFFFF},  {1, 1},          {2, 2},    {5, 5},        {88, 88},
      {89, 0xFFFF}, {110, VME_OPEN}, {112, 99}, {183, 0xFFFF}, {0xFFFFFFFFul, 0xFFFF},
  };
  for (const OsCase &c : cases)
    EXPECT_EQ(qelvm::statusFromOsError(c.error), c.status) << "error " << c.error;
}

// Whatever the platform reports, the mapping stays inside the status space
// (the tests' check of that space is itself checked at its edges here).
TEST(StatusFromOsError, StaysInsideTheStatusSpace) {
  for (unsigned long error = 0; error <= 0x10000; ++error)
    ASSERT_PRED1(qelvm::test::isStatusWord, qelvm::statusFromOsError(error)) << "error " << error;
  for (unsigned long error : {0x7FFFFFFFul, 0x80070005ul, 0xFFFFFFFFul})
    EXPECT_PRED1(qelvm::test::isStatusWord, qelvm::statusFromOsError(error)) << "error " << error;

  for (VMError s :
       {89, 97, 100, 0x3FFF, 0x4000, 0x4003, 0x4016, 0x401C, 0x4021, 0x4033, 0x41FF, 0xFFFE})
    EXPECT_FALSE(qelvm::test::isStatusWord(s)) << s;
  for (VMError s : {0, 1, 88, 98, 99, 0xFFFF, VME_NOMEM, VME_LZWHEADER})
    EXPECT_TRUE(qelvm::test::isStatusWord(s)) << s;
}

}  // namespace
