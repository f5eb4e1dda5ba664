// lsprintf and lvsprintf through the DLL: the cdecl variadic call as a C
// caller makes it, and an argument block handed to lvsprintf.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "format_args.h"
#include "qelvm32.h"

namespace {

TEST(Lsprintf, TakesItsVariableArgumentsAsTheArgumentBlock) {
  char out[80];
  std::memset(out, 0xa5, sizeof out);
  const VMLong n = lsprintf(out, "%d|%x|%ls|%f|%lp|%c|%%", -5, 255u, "far", 2.5, 0x10u, 0x20u, 'Z');
  const std::string expected = "-5|ff|far|2.5000000000|  20:  10|Z|%";
  EXPECT_EQ(n, static_cast<VMLong>(expected.size()));
  EXPECT_EQ(std::string(out), expected);
  EXPECT_EQ(out[expected.size() + 1], '\xa5');
}

TEST(Lvsprintf, ReadsTheSlotsOfABlockIncludingTheTwoByteStringSlot) {
  fmttest::Arena arena;
  const char *format = arena.put("[%-6s][%05d][%s]");
  fmttest::Args args;
  args.s16(arena.put("ab")).i(static_cast<VMDWord>(-42)).s16(arena.put("x\ny"));
  char out[64];
  std::memset(out, 0xa5, sizeof out);
  EXPECT_EQ(lvsprintf(out, format, args.bytes.data()), 21);
  EXPECT_STREQ(out, "[ab    ][00-42][x\r\ny]");
}

TEST(Lvsprintf, EmptyFormatStoresOnlyTheTerminator) {
  char out[4] = {'\xa5', '\xa5', '\xa5', '\xa5'};
  EXPECT_EQ(lvsprintf(out, "", nullptr), 0);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(out[1], '\xa5');
}

}  // namespace
