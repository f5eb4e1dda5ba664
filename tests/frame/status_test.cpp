/*
 * Runs a table of operating-system error numbers through statusFromOsError and compares each
 * result with its VMError; 88 passes through unchanged, while 89 becomes 0xFFFF.
 */
#include <gtest/gtest.h>

#include "frame/status.h"

namespace {

struct OsCase {
  unsigned long error;
  VMError status;
};

TEST(StatusFromOsError, MapsAsTheTableSays) {
  const OsCase cases[] = {
      {0, 0},       {2, 2},        {5, 5},
      {88, 88},     {89, 0xFFFF},  {110, VME_OPEN},
      {112, 99},    {183, 0xFFFF}, {0xFFFFFFFFul, 0xFFFF},
  };
  for (const OsCase &c : cases)
    EXPECT_EQ(qelvm::statusFromOsError(c.error), c.status) << "error " << c.error;
}

}  // namespace
