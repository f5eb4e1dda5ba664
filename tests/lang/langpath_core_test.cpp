// The fitting rules of VMBuildLangPath's two branches.
#include <cstring>

#include <string>

#include <gtest/gtest.h>

#include "lang/langpath_core.h"

namespace {

using qelvm::lang::appendProfileLanguage;
using qelvm::lang::appendRegistryLanguage;

struct Case {
  const char *dir;
  const char *lang;
  std::size_t size;
  bool fits;
};

// Runs one case in a buffer of exactly `size` bytes followed by a guard.
std::string run(const Case &c, bool registry, bool *fits) {
  std::string buffer(c.size + 8, '\xa5');
  std::memcpy(&buffer[0], c.dir, std::strlen(c.dir) + 1);
  std::size_t dirLength = std::strlen(c.dir), langLength = std::strlen(c.lang);
  *fits = registry
              ? appendRegistryLanguage(&buffer[0], c.size, dirLength + 1, c.lang, langLength + 1)
              : appendProfileLanguage(&buffer[0], c.size, dirLength, c.lang, langLength);
  EXPECT_EQ(buffer.substr(c.size), std::string(8, '\xa5')) << "wrote past size";
  return buffer.c_str();
}

TEST(LangPathCore, ProfileAcceptsFewerThanSizeCharacters) {
  const Case cases[] = {
      {"C:\\L", "en", 8, true},   // 4 + 1 + 2 = 7 characters, zero at byte 8
      {"C:\\L", "en", 7, false},  // 7 characters do not leave room for the zero
      {"C:\\L", "", 10, false},   // an empty value fails
      {"", "en", 10, false},     {"C:\\L", "en", 5, false},  // directory and separator need 6 bytes
  };
  for (const Case &c : cases) {
    bool fits = false;
    std::string out = run(c, false, &fits);
    EXPECT_EQ(fits, c.fits) << c.dir << " " << c.lang << " " << c.size;
    EXPECT_EQ(out, fits ? std::string(c.dir) + "\\" + c.lang : std::string(c.dir));
  }
}

TEST(LangPathCore, RegistryCountsBothTerminatorsAndIsTwoBytesStricter) {
  const Case cases[] = {
      {"C:\\L", "en", 10, true},  // 5 + 1 + 3 = 9 < 10
      {"C:\\L", "en", 9, false},  // 9 is not less than 9
      {"C:\\L", "en", 8, false},  // what the profile branch still accepts
      {"C:\\L", "en", 5, false},  // the separator does not fit
  };
  for (const Case &c : cases) {
    bool fits = false;
    std::string out = run(c, true, &fits);
    EXPECT_EQ(fits, c.fits) << c.size;
    EXPECT_EQ(out, fits ? std::string(c.dir) + "\\" + c.lang : std::string(c.dir));
  }
}

TEST(LangPathCore, RegistryValueEndsAtItsFirstZero) {
  // A stored value "ab\0cd\0" counts 6 bytes but reads as "ab".
  char out[16];
  std::memset(out, 0xa5, sizeof out);
  std::memcpy(out, "ab\0cd", 6);
  ASSERT_TRUE(appendRegistryLanguage(out, sizeof out, 6, "de\0x", 5));
  EXPECT_STREQ(out, "ab\\de");
}

}  // namespace
