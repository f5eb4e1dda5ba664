// String, memory and byte-order exports as a host calls them: results,
// exact bytes written, the locale-aware comparisons, and 16-bit counts that
// use only the low half of their stack slot.
#include <cstring>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"

namespace {

// An export taken as a host that declares its own prototype would take it.
template <class Fn>
Fn exported(const char *name) {
  FARPROC proc = GetProcAddress(GetModuleHandleA("QELVM32.dll"), name);
  Fn fn;
  std::memcpy(&fn, &proc, sizeof fn);
  return fn;
}

TEST(Primitives, FillsAndCopiesWriteExactlyTheirBytes) {
  char buf[8];
  std::memset(buf, 0xa5, sizeof buf);
  EXPECT_EQ(vmemset(buf, 0x1234, 3), buf);  // low byte only
  EXPECT_EQ(0, std::memcmp(buf, "\x34\x34\x34\xa5", 4));

  std::memcpy(buf, "abcdef", 6);
  EXPECT_EQ(vmemcpy(buf + 1, buf, 5), buf + 1);  // overlapping, upward
  EXPECT_EQ(0, std::memcmp(buf, "aabcde\xa5", 7));

  std::memset(buf, 0xa5, sizeof buf);
  EXPECT_EQ(vwordset(buf, 0xBEEF, 3), buf);
  EXPECT_EQ(0, std::memcmp(buf, "\xef\xbe\xef\xbe\xef\xbe\xa5", 7));
}

TEST(Primitives, StringCopies) {
  struct Case {
    VMWord count;
    const char *expect;
    unsigned length;
  };
  const Case cases[] = {{5, "abc\0\0\xa5", 6}, {2, "ab\xa5", 3}, {3, "abc\xa5", 4}, {0, "\xa5", 1}};
  for (const Case &c : cases) {
    char buf[8];
    std::memset(buf, 0xa5, sizeof buf);
    EXPECT_EQ(vstrncpy(buf, "abc", c.count), buf);
    EXPECT_EQ(0, std::memcmp(buf, c.expect, c.length)) << "count " << c.count;
  }

  char buf[16];
  std::memset(buf, 0xa5, sizeof buf);
  EXPECT_EQ(vstrcpy(buf, "ab"), buf);
  EXPECT_EQ(vstrcat(buf, "cde"), buf);
  EXPECT_EQ(0, std::memcmp(buf, "abcde\0\xa5", 7));
  EXPECT_EQ(vstrlen(buf), 5u);
  EXPECT_EQ(vstrlen(""), 0u);
}

TEST(Primitives, ByteComparisons) {
  EXPECT_EQ(vmemcmp("ab\0x", "ab\0y", 4), -1);
  EXPECT_EQ(vmemcmp("ab\0y", "ab\0x", 4), 1);
  EXPECT_EQ(vmemcmp("x", "y", 0), 0);
  EXPECT_EQ(vstrncmp("ab\0x", "ab\0y", 4), 0);
  EXPECT_EQ(vstrncmp("ab", "abc", 3), -1);
  EXPECT_EQ(vstrncmp("ab", "abc", 2), 0);
}

// The locale orders letters before case; byte values would put "B" (0x42)
// before "a" (0x61).
TEST(Primitives, LocaleComparisons) {
  EXPECT_LT(vstrcmp("a", "B"), 0);
  EXPECT_GT(vstrcmp("B", "a"), 0);
  EXPECT_EQ(vstrcmp("abc", "abc"), 0);
  EXPECT_NE(vstrcmp("abc", "ABC"), 0);
  EXPECT_EQ(vstrcmpi("abc", "ABC"), 0);
  EXPECT_LT(vstrcmpi("abc", "ABD"), 0);
}

TEST(Primitives, StrNCmpIgnoringCase) {
  struct Case {
    const char *a, *b;
    VMWord count;
    VMShort result;
  };
  const Case cases[] = {
      {"ABC", "abd", 2, 0},       {"ABC", "abd", 3, -1}, {"abd", "ABC", 3, 1},
      {"Hello", "hELLO", 100, 0}, {"ab", "ABC", 3, -1},  {"x", "y", 0, 0},
      {"\xC4", "\xE4", 1, 0},  // A and a with diaeresis in the ANSI code page
  };
  for (const Case &c : cases)
    EXPECT_EQ(vstrncmpi(c.a, c.b, c.count), c.result) << c.a << " " << c.b << " " << c.count;

  // A long string costs a copy of no more than the count.
  static char longA[70000], longB[70000];
  std::memset(longA, 'q', sizeof longA - 1);
  std::memset(longB, 'Q', sizeof longB - 1);
  longB[sizeof longB - 2] = 'R';
  EXPECT_EQ(vstrncmpi(longA, longB, 65535), 0);
}

// A 16-bit count takes a whole 4-byte slot; the high half is not looked at.
TEST(Primitives, SixteenBitCountsUseTheLowHalfOfTheirSlot) {
  using StrN = VMShort(QELVMAPI *)(const char *, const char *, VMDWord);
  const StrN strncmp32 = exported<StrN>("vstrncmp");
  const StrN strncmpi32 = exported<StrN>("vstrncmpi");
  EXPECT_EQ(strncmp32("ab", "ac", 0x10000), 0);
  EXPECT_EQ(strncmpi32("ab", "ac", 0x10000), 0);
  EXPECT_EQ(strncmp32("ab", "ac", 0x10002), -1);

  using Swap = VMError(QELVMAPI *)(const void *, void *, VMDWord);
  unsigned char in[6] = {1, 2, 3, 4, 5, 6}, out[6];
  std::memset(out, 0xa5, sizeof out);
  EXPECT_EQ(exported<Swap>("swapb")(in, out, 0x10004), 0);
  EXPECT_EQ(0, std::memcmp(out, "\x02\x01\x04\x03\xa5\xa5", 6));
  std::memset(out, 0xa5, sizeof out);
  EXPECT_EQ(exported<Swap>("swapw")(in, out, 0x10005), 0);
  EXPECT_EQ(0, std::memcmp(out, "\x04\x03\x02\x01\xa5\xa5", 6));
}

TEST(Primitives, SwapBitFieldInPlace) {
  VMWord field = 0x0102;
  SwapBitField(&field);
  EXPECT_EQ(field, 0x8040);
}

}  // namespace
