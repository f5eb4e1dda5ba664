// Scaled arithmetic through the DLL: signed 16-bit arguments arrive intact
// in their 4-byte slots and the 16-bit results come back sign-extended.
#include <gtest/gtest.h>

#include "qelvm32.h"

namespace {

TEST(ScaledExports, SignsAndSaturationCrossTheBoundary) {
  EXPECT_EQ(addABC(-30000, -5000, 0), -32767);
  EXPECT_EQ(ABdivC(-100, 200, 3, 1), -6667);
  VMShort r = static_cast<VMShort>(0xa5a5);
  EXPECT_EQ(LABdivCpZ(-100000, 3, 7, 0, &r), -1);
  EXPECT_EQ(r, -32767);
  EXPECT_EQ(LABdivCpZ(1000, 10, 3, 5, &r), 0);
  EXPECT_EQ(r, 3338);
}

}  // namespace
