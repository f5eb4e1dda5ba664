// Translation on plain bytes: the table lookup, the bytes a file name may
// hold, and placing a name into a path.
#include <cstring>

#include <string>

#include <gtest/gtest.h>

#include "lang/translate_core.h"

namespace {

using namespace qelvm::lang;

TEST(TransCore, TranslatesEachByteOnceAlsoInPlace) {
  unsigned char table[kTableSize];
  for (std::size_t i = 0; i < kTableSize; ++i) table[i] = static_cast<unsigned char>(i + 1);
  unsigned char bytes[4] = {0x00, 0x41, 0xFE, 0xFF};
  translateBytes(table, bytes, bytes, sizeof bytes);
  const unsigned char once[4] = {0x01, 0x42, 0xFF, 0x00};
  EXPECT_EQ(std::memcmp(bytes, once, sizeof bytes), 0);

  unsigned char untouched[2] = {0xa5, 0xa5};
  translateBytes(table, "ab", untouched, 0);
  EXPECT_EQ(untouched[0], 0xa5);
}

TEST(TransCore, KeepsOnlyTheBytesANameMayHold) {
  struct Case {
    std::string in;
    std::size_t room;
    std::string out;
  };
  const Case cases[] = {
      {"a\\b\"c/d:e|f<g>h?i*j", 31, "abcdefghij"},
      {std::string("x\x01\x1F\x20y\x7F", 6), 31, "x y\x7F"},
      {"\x80\xE9\xFF", 31, "\x80\xE9\xFF"},
      {"\\/:*?", 31, ""},
      {std::string(40, 'n'), 31, std::string(31, 'n')},
      {"ab*cd", 3, "abc"},
  };
  for (const Case &c : cases) {
    char out[64];
    std::memset(out, 0xa5, sizeof out);
    std::size_t n = keepNameBytes(c.in.data(), c.in.size(), out, c.room);
    EXPECT_EQ(std::string(out, n), c.out) << c.in;
    EXPECT_EQ(static_cast<unsigned char>(out[n]), 0xa5);
  }
}

TEST(TransCore, PlacesTheNameCutToTheRoomLeft) {
  struct Case {
    std::size_t at;
    std::size_t room;
    std::string expect;
  };
  const Case cases[] = {
      {4, 16, "dir\\NAME"},  // the name fits
      {4, 8, "dir\\NAM"},    // cut to what the field holds with its zero
      {4, 5, "dir\\"},       // no room left for any of it
  };
  for (const Case &c : cases) {
    char path[32];
    std::memset(path, 0xa5, sizeof path);
    std::memcpy(path, "dir\\", 4);  // the directory part; nothing beyond may change
    std::size_t n = placeName(path, c.room, c.at, "NAME", 4);
    EXPECT_EQ(std::string(path), c.expect) << c.room;
    EXPECT_EQ(n, c.expect.size() - c.at);
    EXPECT_EQ(static_cast<unsigned char>(path[c.room]), 0xa5);
  }
}

}  // namespace
