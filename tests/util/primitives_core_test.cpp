// Byte-wise primitives (core): comparisons that must not be mistaken for
// the C library's, and the word fill.
#include <cstring>

#include <gtest/gtest.h>

#include "util/primitives_core.h"

namespace {

struct Cmp {
  const char *a;
  const char *b;
  unsigned count;
  int bytes;    // compareBytes
  int strings;  // compareStringsN
};

TEST(Primitives, CompareBytesAndStringsN) {
  const Cmp cases[] = {
      {"ab\0x", "ab\0y", 4, -1, 0},  // past a zero: bytes differ, strings do not
      {"ab\0y", "ab\0x", 4, 1, 0},  {"ab", "abc", 3, -1, -1},  {"ab", "abc", 2, 0, 0},
      {"abc", "abd", 0, 0, 0},      {"\x80", "\x7f", 1, 1, 1},  // bytes are unsigned
      {"abc", "abc", 4, 0, 0},      {"abd", "abc", 3, 1, 1},
  };
  for (const Cmp &c : cases) {
    EXPECT_EQ(qelvm::compareBytes(c.a, c.b, c.count), c.bytes)
        << c.a << " " << c.b << " " << c.count;
    EXPECT_EQ(qelvm::compareStringsN(c.a, c.b, static_cast<VMWord>(c.count)), c.strings)
        << c.a << " " << c.b << " " << c.count;
  }
}

TEST(Primitives, FillWordsStoresTwoBytesPerWord) {
  unsigned char buf[9];
  std::memset(buf, 0xa5, sizeof buf);
  qelvm::fillWords(buf + 1, 0x1234, 3);  // unaligned on purpose
  const unsigned char expect[9] = {0xa5, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xa5, 0xa5};
  EXPECT_EQ(0, std::memcmp(buf, expect, sizeof buf));
}

}  // namespace
