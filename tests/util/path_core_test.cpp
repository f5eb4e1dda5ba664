// The path helpers, on plain buffers.
#include <cstring>

#include <string>

#include <gtest/gtest.h>

#include "util/path_core.h"

using namespace qelvm;

namespace {

// Result of a pointer-returning query as text, or "(null)".
std::string rest(const char *p) { return p ? std::string(p) : std::string("(null)"); }

TEST(LocateName, FindsWhereTheNameBegins) {
  struct Case {
    const char *path;
    const char *name;
  } cases[] = {
      {nullptr, "(null)"},
      {"", ""},
      {"a.txt", "a.txt"},
      {"C:a.txt", "a.txt"},
      {"C:", ""},
      {"C:\\dir\\a.txt", "a.txt"},
      {"dir\\", ""},
      {"\\\\srv\\share\\f.x", "f.x"},
      {"dir/a.txt", "dir/a.txt"},  // only the backslash separates
      {"x", "x"},
  };
  for (const Case &c : cases) {
    const char *got = locateName(c.path);
    EXPECT_EQ(rest(got), c.name) << rest(c.path);
    if (c.path) {
      EXPECT_TRUE(got >= c.path && got <= c.path + std::strlen(c.path));
    }
  }
}

TEST(LocateExt, TakesTheLastDotOfTheNameOnly) {
  struct Case {
    const char *path;
    const char *ext;
  } cases[] = {
      {nullptr, "(null)"},         {"", "(null)"},          {"a.b.c", "c"},
      {"dir.x\\name", "(null)"},   {"name.", ""},           {"C:x.y", "y"},
      {"C:\\dir.d\\f.txt", "txt"}, {".profile", "profile"},
  };
  for (const Case &c : cases) EXPECT_EQ(rest(locateExt(c.path)), c.ext) << rest(c.path);
}

// Shift-JIS style lead bytes, so that a trail byte 0x5C ('\') can be shown.
bool sjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

TEST(ExtractDirectory, KeepsDriveAndDirectoryPart) {
  struct Case {
    const char *path;
    const char *dir;
  } cases[] = {
      {nullptr, ""},
      {"file.txt", ""},
      {"C:file", "C:"},
      {"C:", "C:"},
      {"C:\\dir\\file", "C:\\dir\\"},
      {"C:\\dir\\", "C:\\dir\\"},
      {"dir/sub/file", "dir/sub/"},
      {"a\\b/c", "a\\b/"},
      {"\\\\srv\\sh\\f", "\\\\srv\\sh\\"},
      {"\x81\\name", ""},  // 0x5C is a trail byte here
      {"d\\\x81\\x\\f", "d\\\x81\\x\\"},
      {"d\\\x81", "d\\"},  // lead byte at the very end
  };
  for (const Case &c : cases) {
    char out[300];
    std::memset(out, 0xa5, sizeof out);
    EXPECT_EQ(extractDirectory(c.path, out, sjisLead), out);
    EXPECT_STREQ(out, c.dir) << rest(c.path);
  }
  char out[kExtractRoom];
  EXPECT_STREQ(extractDirectory("\x81\\a\\b", out, nullptr), "\x81\\a\\");  // single-byte page
}

TEST(ExtractDirectory, NeverWritesMoreThan258Bytes) {
  // Directory parts of 300 bytes: cut to 255 after the drive, and never in
  // the middle of a double-byte character.
  std::string longDir = "C:" + std::string(299, 'd') + "\\f";
  std::string splitPair = "C:" + std::string(254, 'd') + "\x81\x40\\f";
  struct Case {
    std::string path;
    std::string dir;
  } cases[] = {
      {longDir, "C:" + std::string(255, 'd')},
      {std::string(300, 'e') + "\\", std::string(255, 'e')},
      {splitPair, "C:" + std::string(254, 'd')},
  };
  for (const Case &c : cases) {
    char out[400];
    std::memset(out, 0xa5, sizeof out);
    extractDirectory(c.path.c_str(), out, sjisLead);
    EXPECT_EQ(std::string(out), c.dir);
    for (std::size_t i = kExtractRoom; i < sizeof out; ++i)
      ASSERT_EQ((unsigned char)out[i], 0xa5) << i;
  }
}

TEST(RootPathName, GivesDriveRootOrShareRootWithinSize) {
  struct Case {
    const char *path;
    std::size_t size;
    const char *root;
  } cases[] = {
      {"C:\\dir\\f", 260, "C:\\"},
      {"C:\\", 4, "C:\\"},
      {"\\\\srv\\share\\dir\\f", 260, "\\\\srv\\share\\"},
      {"\\\\s\\h\\", 7, "\\\\s\\h\\"},  // exactly fits with its zero
      {"\\\\s\\h\\", 6, ""},            // one byte short
      {"\\\\srv\\share", 260, ""},      // share without its backslash
      {"\\\\srv", 260, ""},
      {"\\\\", 260, ""},
      {"dir\\f", 260, ""},
      {"C:f", 260, ""},
      {"", 260, ""},
  };
  for (const Case &c : cases) {
    char out[300];
    std::memset(out, 0xa5, sizeof out);
    rootPathName(c.path, out, c.size);
    EXPECT_STREQ(out, c.root) << c.path << " size " << c.size;
    for (std::size_t i = c.size; i < sizeof out; ++i) ASSERT_EQ((unsigned char)out[i], 0xa5) << i;
  }
}

TEST(RootPathName, WritesNothingBelowFourBytesOrForNull) {
  char out[8];
  std::memset(out, 0xa5, sizeof out);
  rootPathName("C:\\x", out, 3);
  rootPathName(nullptr, out, 8);
  rootPathName("C:\\x", nullptr, 8);
  for (unsigned char b : out) EXPECT_EQ(b, 0xa5);
}

// The one rule of every directory part: up to and including the last
// separator that is a character of its own, 0 without one.
TEST(DirectoryLength, EndsAfterTheLastSeparatorCharacter) {
  struct Case {
    const char *path;
    Separators separators;
    std::size_t length;
  } cases[] = {
      {"", Separators::kBackslash, 0},
      {"name", Separators::kBackslash, 0},
      {"C:name", Separators::kBackslash, 0},  // a colon ends no directory
      {"C:\\", Separators::kBackslash, 3},
      {"C:\\a\\b.txt", Separators::kBackslash, 5},
      {"a\\b/c", Separators::kBackslash, 2},
      {"a\\b/c", Separators::kBackslashOrSlash, 4},
      {"a/b", Separators::kBackslash, 0},
      {"d\\\x81\\", Separators::kBackslash, 2},  // 0x81 0x5C is one character
      {"d\\\x81\\x\\f", Separators::kBackslash, 6},
      {"d\\\x81/", Separators::kBackslashOrSlash, 2},
      {"d\\\x81", Separators::kBackslash, 2},  // lead byte at the very end
  };
  for (const Case &c : cases)
    EXPECT_EQ(directoryLength(c.path, sjisLead, c.separators), c.length) << c.path;
  EXPECT_EQ(directoryLength("d\\\x81\\", nullptr, Separators::kBackslash), 4u);  // single-byte page
}

// Both forms of the directory part: in place and copied out.
TEST(CutToDirectory, KeepsTheLastBackslash) {
  struct Case {
    const char *path;
    const char *dir;
  } cases[] = {
      {"C:\\a\\b.txt", "C:\\a\\"},
      {"C:\\a\\", "C:\\a\\"},
      {"name", ""},
      {"", ""},
  };
  for (const Case &c : cases) {
    char buf[32];
    std::strcpy(buf, c.path);
    cutToDirectory(buf, nullptr);
    EXPECT_STREQ(buf, c.dir);
    char dir[32];
    std::memset(dir, 0xa5, sizeof dir);
    EXPECT_EQ(directoryPart(c.path, dir, nullptr), std::strlen(c.dir)) << c.path;
    EXPECT_STREQ(dir, c.dir);
    EXPECT_EQ(static_cast<unsigned char>(dir[std::strlen(c.dir) + 1]), 0xa5u) << c.path;
  }
  // Every byte behind the directory part is cleared; a trail byte 0x5C of
  // the name is no separator.
  char buf[] = "C:\\a\\\x81\\b";
  cutToDirectory(buf, sjisLead);
  EXPECT_EQ(std::string(buf, sizeof buf), std::string("C:\\a\\\0\0\0\0\0", sizeof buf));
}

}  // namespace
