// The digit scan of vrGetShortInt.
#include <cstring>

#include <gtest/gtest.h>

#include "lang/shortint_core.h"

namespace {

// Checks that the scan gathers digits, skips other characters, negates on a minus sign wherever it
// stands, and wraps to 16 bits.
struct Case {
  const char *text;
  VMShort value;
};

TEST(ScanShortInt, SignDigitsAndWrap) {
  // A second minus does not cancel the first. Wrapping can flip the sign: -40000 + 65536 = 25536.
  const Case cases[] = {
      {"123", 123},
      {"-45", -45},
      {"4-5", -45},
      {"1,234", 1234},
      {"+7", 7},
      {"abc", 0},
      {"", 0},
      {"45-", -45},
      {"--3", -3},
      {"-0", 0},
      {"99999", -31073},
      {"-40000", 25536},
      {"65535", -1},
      {"32768", -32768},
      {"7\xA9\xFF"
       "8",
       78},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(qelvm::lang::scanShortInt(c.text, std::strlen(c.text)), c.value) << c.text;
  }
}

TEST(ScanShortInt, ReadsOnlyTheLengthGiven) {
  // The minus lies past the two characters given, so 12 stays positive.
  EXPECT_EQ(qelvm::lang::scanShortInt("12-34", 2), 12);
  EXPECT_EQ(qelvm::lang::scanShortInt("12-34", 0), 0);
}

}  // namespace
