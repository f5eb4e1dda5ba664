// Character translation with the test language modules: the table of
// "full" maps a-z to A-Z, '#' to '*', '%' to 0x07, 0x80 to 0xE9 and 0xFF to
// 0x01; "notable" has no table and no default name; "short" has a table
// of 4 bytes and a default name of 40 characters.
#include <cstring>

#include <string>

#include <gtest/gtest.h>

#include "lang/langtest.h"
#include "qelvm32.h"
#include "support/status.h"

namespace {

using qelvm::test::fixtureLangDir;
using qelvm::test::shippedLangDir;

// A FileSpec filled with 0xa5, with the given name.
FileSpec specNamed(const std::string &name) {
  FileSpec spec;
  std::memset(&spec, 0xa5, sizeof spec);
  std::memcpy(spec.name, name.c_str(), name.size() + 1);
  return spec;
}

std::string translatedName(FileSpec spec, const std::string &templateName) {
  FileSpec tmpl = specNamed(templateName);
  EXPECT_STATUS(FMTransFSpec(&tmpl, &spec), VME_OK);
  return spec.name;
}

void useLanguage(const char *fixture) {
  ASSERT_STATUS(VMSetDLLLanguage(fixtureLangDir(fixture).c_str()), VME_OK) << fixture;
}

TEST(Translation, OutsideStartAndEndNothingIsWritten) {
  useLanguage("full");
  char out[4] = {'\xa5', '\xa5', '\xa5', '\xa5'};
  FileSpec spec = specNamed("abc"), before = spec, tmpl = specNamed("C:\\x\\");
  EXPECT_STATUS(TransText("abc", out, 3), VME_NOTRANS);
  EXPECT_STATUS(FMTransFSpec(&tmpl, &spec), VME_NOTRANS);
  EXPECT_STATUS(TransFileSpec(&spec), VME_NOTRANS);
  EXPECT_EQ(out[0], '\xa5');
  EXPECT_EQ(std::memcmp(&spec, &before, sizeof spec), 0);

  ASSERT_STATUS(StartTranslation(&tmpl), VME_OK);
  ASSERT_STATUS(EndTranslation(), VME_OK);
  EXPECT_STATUS(TransText("abc", out, 3), VME_NOTRANS);  // the template stays, yet
  EXPECT_STATUS(TransFileSpec(&spec), VME_NOTRANS);
  EXPECT_STATUS(EndTranslation(), VME_OK);
  EXPECT_EQ(out[0], '\xa5');
  EXPECT_EQ(std::memcmp(&spec, &before, sizeof spec), 0);
}

// Each round takes one of the 7 resource slots for its table and gives it
// back at its end: more rounds than slots in one process still translate,
// and leave every slot to the host's own resources afterwards.
TEST(Translation, EveryRoundGivesItsResourceSlotBack) {
  useLanguage("full");
  for (int round = 0; round < 10; ++round) {
    ASSERT_STATUS(StartTranslation(nullptr), VME_OK) << round;
    char out[3];
    EXPECT_STATUS(TransText("abc", out, 3), VME_OK) << round;
    EXPECT_EQ(std::string(out, 3), "ABC") << round;
    ASSERT_STATUS(EndTranslation(), VME_OK);
  }
  HMODULE module = qelvm::test::loadFixture("full");
  ASSERT_NE(module, nullptr);
  for (VMWord slot = 1; slot <= 7; ++slot) {
    EXPECT_EQ(vrGetResource(module, MAKEINTRESOURCEA(10), "SAMPLE"), slot);
  }
  for (VMShort slot = 1; slot <= 7; ++slot) vrUnlockResource(slot);
  FreeLibrary(module);
}

TEST(Translation, TextByteForByteAlsoInPlace) {
  useLanguage("full");
  ASSERT_STATUS(StartTranslation(nullptr), VME_OK);
  char out[8];
  std::memset(out, 0xa5, sizeof out);
  EXPECT_STATUS(TransText("ab#%\x80\xFF", out, 6), VME_OK);
  EXPECT_EQ(std::string(out, 6), "AB*\x07\xE9\x01");
  EXPECT_EQ(out[6], '\xa5');

  char same[] = "azAZ";
  EXPECT_STATUS(TransText(same, same, 4), VME_OK);
  EXPECT_STREQ(same, "AZAZ");

  std::memset(out, 0xa5, sizeof out);
  EXPECT_STATUS(TransText("ab", out, 0), VME_OK);
  EXPECT_EQ(out[0], '\xa5');
  EXPECT_STATUS(EndTranslation(), VME_OK);
}

TEST(Translation, WithoutAUsableTableTheStateIsActiveButRefuses) {
  // No language module at all (no directory set yet; the host's executable
  // has no table either), no table, a table shorter than 256 bytes, no
  // free resource slot.
  for (const char *fixture : {"", "notable", "short", "slots"}) {
    if (fixture[0] == '\0') {
      ASSERT_EQ(VMGetDLLResHdl(QELVM_LANG_MODULE), nullptr);
    } else if (std::strcmp(fixture, "slots") == 0) {
      useLanguage("full");
      VMModule module = VMGetDLLResHdl(QELVM_LANG_MODULE);
      for (int i = 0; i < 7; ++i)
        ASSERT_NE(vrGetResource(module, MAKEINTRESOURCEA(10), "SAMPLE"), 0);
    } else {
      useLanguage(fixture);
    }
    FileSpec spec = specNamed("abc"), before = spec;
    char out[2] = {'\xa5', '\xa5'};
    EXPECT_STATUS(StartTranslation(nullptr), VME_FAILED) << fixture;
    EXPECT_STATUS(TransText("a", out, 1), VME_NOTRANS) << fixture;
    EXPECT_STATUS(TransFileSpec(&spec), VME_NOTRANS) << fixture;
    EXPECT_EQ(out[0], '\xa5');
    EXPECT_EQ(std::memcmp(&spec, &before, sizeof spec), 0) << fixture;
    EXPECT_STATUS(EndTranslation(), VME_OK);
  }
}

TEST(Translation, NamesLandInTheTemplatesDirectory) {
  useLanguage("full");
  ASSERT_STATUS(StartTranslation(nullptr), VME_OK);
  struct Case {
    const char *templateName;
    const char *expect;
  };
  const Case cases[] = {
      {"", "AB\xE9.TXT"},                           // empty: the bare name
      {"C:\\Out\\", "C:\\Out\\AB\xE9.TXT"},         // a directory
      {"C:\\Out\\old.dat", "C:\\Out\\AB\xE9.TXT"},  // a file: its name replaced
      {"D:old", "D:AB\xE9.TXT"},
  };
  // '#' and '%' become excluded characters; 0x80 becomes 0xE9 and stays.
  for (const Case &c : cases) {
    EXPECT_EQ(translatedName(specNamed("a#b%\x80/\x01.txt"), c.templateName), c.expect)
        << c.templateName;
  }
  EXPECT_STATUS(EndTranslation(), VME_OK);
}

TEST(Translation, TheFileSpecBecomesAClosedNativeOne) {
  useLanguage("full");
  ASSERT_STATUS(StartTranslation(nullptr), VME_OK);
  FileSpec spec = specNamed("name");
  spec.fsId = 5;
  spec.savedStamp = 0x12345678;
  spec.flags = 0xFF;
  spec.bufSlot = 3;
  spec.tag = 0xCAFEF00D;
  spec.curPos = 77;
  spec.osHandle = 0x1234;
  FileSpec tmpl = specNamed("C:\\T\\");
  ASSERT_STATUS(FMTransFSpec(&tmpl, &spec), VME_OK);
  EXPECT_STREQ(spec.name, "C:\\T\\NAME");
  EXPECT_EQ(spec.fsId, 0);
  EXPECT_EQ(spec.savedStamp, 0u);
  EXPECT_EQ(spec.flags, 0x90);  // only the bits the library never uses stay
  EXPECT_EQ(spec.bufSlot, 0);
  EXPECT_EQ(spec.tag, 0xCAFEF00Du);
  EXPECT_EQ(spec.curPos, 0u);
  EXPECT_EQ(spec.osHandle, 0u);
  for (VMByte b : spec.reserved) EXPECT_EQ(b, 0xa5);
  EXPECT_STATUS(EndTranslation(), VME_OK);
}

TEST(Translation, AnEmptyResultTakesTheDefaultName) {
  useLanguage("full");
  ASSERT_STATUS(StartTranslation(nullptr), VME_OK);
  EXPECT_EQ(translatedName(specNamed("\\/:*?\"<>|#%"), "C:\\"), "C:\\Fixture Untitled");
  EXPECT_EQ(translatedName(specNamed(""), ""), "Fixture Untitled");
  // Switching languages while translating keeps the table loaded at start.
  useLanguage("notable");
  EXPECT_EQ(translatedName(specNamed("**"), "C:\\"), "C:\\Untitled");
  useLanguage("short");
  EXPECT_EQ(translatedName(specNamed("**"), ""), "A default name of forty charact");
  EXPECT_EQ(translatedName(specNamed("ab"), ""), "AB");
  EXPECT_STATUS(EndTranslation(), VME_OK);
}

TEST(Translation, NamesAreCutToTheirFieldAndTheRoomLeft) {
  useLanguage("full");
  ASSERT_STATUS(StartTranslation(nullptr), VME_OK);
  EXPECT_EQ(translatedName(specNamed(std::string(40, 'a')), ""), std::string(31, 'A'));

  std::string dir250 = "C:\\" + std::string(246, 'd') + "\\";
  EXPECT_EQ(translatedName(specNamed("abcdefghijkl"), dir250), dir250 + "ABCDEFGHI");
  std::string dir259 = "C:\\" + std::string(255, 'd') + "\\";
  EXPECT_EQ(translatedName(specNamed("abc"), dir259), dir259);

  // Unterminated names: 260 bytes of the field and no more.
  FileSpec spec, tmpl;
  std::memset(&spec, 0xa5, sizeof spec);
  std::memset(spec.name, 'a', sizeof spec.name);
  std::memset(&tmpl, 0xa5, sizeof tmpl);
  std::memset(tmpl.name, 'x', sizeof tmpl.name);
  ASSERT_STATUS(FMTransFSpec(&tmpl, &spec), VME_OK);
  EXPECT_EQ(std::string(spec.name), std::string(31, 'A'));
  for (VMByte b : spec.reserved) EXPECT_EQ(b, 0xa5);
  EXPECT_STATUS(FMTransFSpec(&tmpl, nullptr), VME_NOSPEC);
  EXPECT_EQ(translatedName(specNamed("ab"), ""), "AB");
  FileSpec bare = specNamed("ab");
  EXPECT_STATUS(FMTransFSpec(nullptr, &bare), VME_OK);
  EXPECT_STREQ(bare.name, "AB");
  EXPECT_STATUS(EndTranslation(), VME_OK);
}

TEST(Translation, TransFileSpecUsesTheLastTemplateGiven) {
  useLanguage("full");
  FileSpec spec = specNamed("x");
  ASSERT_STATUS(StartTranslation(nullptr), VME_OK);  // no template yet: all zero
  EXPECT_STATUS(TransFileSpec(&spec), VME_OK);
  EXPECT_STREQ(spec.name, "X");
  EXPECT_STATUS(EndTranslation(), VME_OK);

  FileSpec tmpl = specNamed("C:\\In\\template.bin");
  ASSERT_STATUS(StartTranslation(&tmpl), VME_OK);
  EXPECT_STATUS(EndTranslation(), VME_OK);
  ASSERT_STATUS(StartTranslation(nullptr), VME_OK);  // keeps C:\In\template.bin
  spec = specNamed("y");
  EXPECT_STATUS(TransFileSpec(&spec), VME_OK);
  EXPECT_STREQ(spec.name, "C:\\In\\Y");
  EXPECT_STATUS(EndTranslation(), VME_OK);
}

TEST(Translation, TheShippedTableTurnsMacNamesIntoWindowsOnes) {
  ASSERT_STATUS(VMSetDLLLanguage(shippedLangDir("en").c_str()), VME_OK);
  ASSERT_STATUS(StartTranslation(nullptr), VME_OK);
  // "Café ∞:1" in Mac OS Roman.
  EXPECT_EQ(translatedName(specNamed("Caf\x8E \xB0:1"), "C:\\Mac\\"), "C:\\Mac\\Caf\xE9 _1");
  EXPECT_STATUS(EndTranslation(), VME_OK);
}

}  // namespace
