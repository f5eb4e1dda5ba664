// Scaled arithmetic core: saturation at +-32767, rounding, signs, and the
// inputs outside the helpers' range (c of 0, products beyond 32 bits).
#include <climits>

#include <gtest/gtest.h>

#include "util/scaled_core.h"

namespace {

// The range is symmetric: -32768 alone already becomes -32767. The sum is clamped as a whole, so
// 32767 - 32768 + 1 gives exactly 0.
TEST(Scaled, AddSaturates) {
  struct Case {
    VMShort a, b, c, sum;
  };
  const Case cases[] = {
      {1, 2, 3, 6},           {30000, 5000, 0, 32767},      {-30000, -5000, 0, -32767},
      {-32768, 0, 0, -32767}, {32767, 32767, 32767, 32767}, {32767, -32768, 1, 0},
      {-32767, 0, 0, -32767}};
  for (const Case &c : cases)
    EXPECT_EQ(qelvm::addSaturated(c.a, c.b, c.c), c.sum) << c.a << " " << c.b << " " << c.c;
}

// The quotient is cut toward zero with a bias of 0 and rounded with a bias of 1: 100 * 200 / 3 =
// 6666.67 gives 6666 or 6667, and 7 / 2 gives 3 or 4. A c of 0 yields the limit with the sign of
// the product, or 0 for a zero product.
TEST(Scaled, ABdivC) {
  struct Case {
    VMShort a, b, c, bias, result;
  };
  const Case cases[] = {
      {100, 200, 3, 1, 6667},
      {-100, 200, 3, 1, -6667},
      {100, 200, -3, 0, -6666},
      {-100, 200, -3, 0, 6666},
      {-100, -200, -3, 0, -6666},
      {1000, 1000, 1, 0, 32767},
      {-1000, 1000, 1, 0, -32767},
      {-32768, -32768, 1, 0, 32767},
      {0, 5, -3, 0, 0},
      {7, 1, 2, 1, 4},
      {7, 1, 2, 0, 3},
      {5, 5, 0, 0, 32767},
      {-5, 5, 0, 0, -32767},  // c of 0
      {0, 5, 0, 0, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(qelvm::scaleDivide(c.a, c.b, c.c, c.bias), c.result)
        << c.a << "*" << c.b << "/" << c.c << " bias " << c.bias;
}

// The quotient is rounded first, halves away from zero, then z is added: 1000 * 10 / 3 rounds to
// 3333, plus 5 is 3338. The return value is 1 or -1 when the result had to be clamped and 0
// otherwise, so reaching 32767 exactly (32760 + 7) is no overflow, but 32760 + 8 is.
TEST(Scaled, LABdivCpZ) {
  struct Case {
    VMLong a;
    VMShort b, c, z, stored, indicator;
  };
  const Case cases[] = {
      {1000, 10, 3, 5, 3338, 0},
      {7, 1, 2, 0, 4, 0},
      {-7, 1, 2, 0, -4, 0},
      {7, 1, -2, 0, -4, 0},
      {5, 1, 2, 0, 3, 0},
      {4, 1, 3, 0, 1, 0},
      {100000, 3, 7, 0, 32767, 1},
      {-100000, 3, 7, 0, -32767, -1},
      {32760, 1, 1, 7, 32767, 0},
      {32760, 1, 1, 8, 32767, 1},
      {-32760, 1, 1, -8, -32767, -1},
      {0, 0, 1, -32768, -32767, -1},
      // Products beyond 32 bits are exact, not wrapped.
      {100000, 30000, 7, 0, 32767, 1},
      {INT_MIN, -1, 1, 0, 32767, 1},
      {INT_MAX, 2, -32768, 0, -32767, -1},
      // A c of 0 saturates toward the sign of the product.
      {3, 1, 0, -100, 32767, 1},
      {-3, 1, 0, 100, -32767, -1},
      {0, 9, 0, 12, 12, 0},
  };
  for (const Case &c : cases) {
    // No case expects this fill value, so a result that is never stored fails the check below.
    VMShort r = static_cast<VMShort>(0xa5a5);
    EXPECT_EQ(qelvm::scaleDivideRound(c.a, c.b, c.c, c.z, &r), c.indicator)
        << c.a << "*" << c.b << "/" << c.c << "+" << c.z;
    EXPECT_EQ(r, c.stored) << c.a << "*" << c.b << "/" << c.c << "+" << c.z;
  }
}

}  // namespace
