// Byte order core: fixed vectors, every overlap against a reference made
// through a separate buffer, and the bit mirror.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "util/byteorder_core.h"

namespace {

using Swap = void (*)(const void *, void *, unsigned);

struct Width {
  const char *name;
  Swap swap;
  unsigned width;
};
const Width kWidths[] = {{"swapBytes16", qelvm::swapBytes16, 2},
                         {"swapBytes32", qelvm::swapBytes32, 4}};

struct Vector {
  unsigned width;
  unsigned count;
  std::vector<unsigned char> in, out;
};

TEST(ByteOrder, FixedVectors) {
  const Vector cases[] = {
      {2, 4, {0x12, 0x34, 0x56, 0x78}, {0x34, 0x12, 0x78, 0x56}},
      {4, 4, {0x12, 0x34, 0x56, 0x78}, {0x78, 0x56, 0x34, 0x12}},
      {2, 0, {0x12, 0x34}, {0xa5, 0xa5}},
      {2, 1, {0x12, 0x34}, {0xa5, 0xa5}},
      {2, 5, {1, 2, 3, 4, 5}, {2, 1, 4, 3, 0xa5}},
      {4, 7, {1, 2, 3, 4, 5, 6, 7}, {4, 3, 2, 1, 0xa5, 0xa5, 0xa5}},
      {4, 3, {1, 2, 3}, {0xa5, 0xa5, 0xa5}},
  };
  for (const Vector &c : cases) {
    std::vector<unsigned char> dst(c.in.size(), 0xa5);
    (c.width == 2 ? qelvm::swapBytes16 : qelvm::swapBytes32)(c.in.data(), dst.data(), c.count);
    EXPECT_EQ(dst, c.out) << "width " << c.width << " count " << c.count;
  }
}

// Every destination offset from 5 below to 5 above the source, in place
// included, gives the bytes a copy through a separate buffer gives, and
// touches nothing but the groups wholly inside the first count bytes.
TEST(ByteOrder, OverlapIsAsIfSourceReadFirst) {
  for (const Width &w : kWidths) {
    for (unsigned count = 0; count <= 37; ++count) {
      for (int shift = -5; shift <= 5; ++shift) {
        unsigned char buf[64];
        for (unsigned i = 0; i < sizeof buf; ++i) buf[i] = static_cast<unsigned char>(i + 1);
        unsigned char expect[64];
        std::memcpy(expect, buf, sizeof buf);
        const unsigned src = 8, dst = static_cast<unsigned>(8 + shift);
        unsigned char staged[64];
        w.swap(buf + src, staged, count);
        std::memcpy(expect + dst, staged, count / w.width * w.width);

        w.swap(buf + src, buf + dst, count);
        EXPECT_EQ(0, std::memcmp(buf, expect, sizeof buf))
            << w.name << " count " << count << " shift " << shift;
      }
    }
  }
}

TEST(ByteOrder, MirrorBitField) {
  struct Case {
    VMWord in, out;
  };
  const Case cases[] = {{0x0102, 0x8040}, {0x00FF, 0x00FF}, {0x0001, 0x0080},
                        {0x8000, 0x0100}, {0x1234, 0x482C}, {0x0000, 0x0000}};
  for (const Case &c : cases) {
    VMWord field = c.in;
    qelvm::mirrorBitField(&field);
    EXPECT_EQ(field, c.out) << std::hex << c.in;
  }
  for (unsigned v = 0; v <= 0xFFFF; ++v) {
    VMWord field = static_cast<VMWord>(v);
    qelvm::mirrorBitField(&field);
    qelvm::mirrorBitField(&field);
    ASSERT_EQ(field, v);
  }
}

}  // namespace
