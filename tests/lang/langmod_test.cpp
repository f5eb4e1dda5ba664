// The language directory, the module cache and the status texts, with the
// test language modules of tests/fixtures/lang and the shipped ones.
#include <cstring>

#include <cctype>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "lang/langtest.h"
#include "qelvm32.h"
#include "support/status.h"

namespace {

using qelvm::test::fixtureLangDir;
using qelvm::test::shippedLangDir;

// The status text of code as VMErrorStr delivers it, "(none)" when it
// delivers nothing (the buffer must then hold "").
std::string text(VMShort code, VMWord size = 128) {
  char buffer[256];
  std::memset(buffer, 0xa5, sizeof buffer);
  if (VMErrorStr(code, buffer, size)) return buffer;
  EXPECT_EQ(buffer[0], '\0') << code;
  return "(none)";
}

bool cached(const char *name) { return VMFreeDLLResHdl(name) == VME_OK; }

TEST(VMErrorStr, AcceptsOnlyItsRangesAndCutsToSize) {
  ASSERT_STATUS(VMSetDLLLanguage(fixtureLangDir("full").c_str()), VME_OK);
  struct Case {
    VMShort code;
    const char *text;
  };
  const Case cases[] = {
      {1, "fixture text 1"},
      {2, "fixture: no such file"},
      {99, "fixture: disk full"},
      {VME_NOMEM, "fixture: no memory"},
      {0x41FF, "fixture: last library code"},
      {3, "(none)"},  // accepted, but the module has no text for it
      {0, "(none)"},  // the module holds texts for the refused codes
      {100, "(none)"},
      {0x3FFF, "(none)"},
      {0x4200, "(none)"},
      {-1, "(none)"},
      {static_cast<VMShort>(0x8001), "(none)"},
  };
  for (const Case &c : cases) EXPECT_EQ(text(c.code), c.text) << c.code;
  EXPECT_EQ(text(2, 5), "fixt");

  char untouched[4];
  std::memset(untouched, 0xa5, sizeof untouched);
  EXPECT_EQ(VMErrorStr(2, untouched, 0), 0);
  EXPECT_EQ(static_cast<unsigned char>(untouched[0]), 0xa5);
  EXPECT_EQ(VMErrorStr(2, nullptr, 10), 0);
}

TEST(VMSetDLLLanguage, FirstCallWithoutTheModuleLeavesTheDirectoryEmpty) {
  // Bare name, loader search from the test's directory: no module there.
  EXPECT_EQ(text(2), "(none)");
  EXPECT_STATUS(VMSetDLLLanguage("C:\\qelvm-no-such-directory"), ERROR_PATH_NOT_FOUND);
  EXPECT_STATUS(VMSetDLLLanguage(qelvm::test::programDir().c_str()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(text(2), "(none)");
  EXPECT_STATUS(VMSetDLLLanguage(fixtureLangDir("notable").c_str()), VME_OK);
  EXPECT_EQ(text(2), "second fixture: no such file");
}

TEST(VMSetDLLLanguage, AMissingModuleKeepsTheDirectoryAndTheCache) {
  ASSERT_STATUS(VMSetDLLLanguage(fixtureLangDir("full").c_str()), VME_OK);
  ASSERT_EQ(text(2), "fixture: no such file");
  EXPECT_STATUS(VMSetDLLLanguage((qelvm::test::programDir() + "no-such-dir").c_str()),
                ERROR_PATH_NOT_FOUND);
  EXPECT_STATUS(VMSetDLLLanguage(qelvm::test::programDir().c_str()), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(cached(QELVM_LANG_MODULE));  // still loaded from "full"
  EXPECT_EQ(text(2), "fixture: no such file");
}

TEST(VMSetDLLLanguage, TheSameDirectoryAgainKeepsTheCache) {
  std::string dir = fixtureLangDir("full");
  ASSERT_STATUS(VMSetDLLLanguage(dir.c_str()), VME_OK);
  VMModule module = VMGetDLLResHdl(QELVM_LANG_MODULE);
  ASSERT_NE(module, nullptr);
  std::string upper = dir;
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(SetCurrentDirectoryA(qelvm::test::programDir().c_str()));
  const std::string relative = "fixtures\\lang\\full";
  for (const std::string &again : {dir, dir + "\\", upper, upper + "\\", relative}) {
    EXPECT_STATUS(VMSetDLLLanguage(again.c_str()), VME_OK) << again;
    EXPECT_EQ(VMGetDLLResHdl("qelvmr32.rsl"), module) << again;
  }
  EXPECT_TRUE(cached(QELVM_LANG_MODULE));
}

TEST(VMSetDLLLanguage, SwitchingReleasesTheCacheAndEndsInOneBackslash) {
  ASSERT_STATUS(VMSetDLLLanguage(fixtureLangDir("full").c_str()), VME_OK);
  ASSERT_EQ(text(2), "fixture: no such file");
  // With a trailing backslash: the module path must still be well formed.
  EXPECT_STATUS(VMSetDLLLanguage((fixtureLangDir("notable") + "\\").c_str()), VME_OK);
  EXPECT_FALSE(cached(QELVM_LANG_MODULE));
  EXPECT_EQ(text(2), "second fixture: no such file");
}

TEST(VMSetDLLLanguage, NullReleasesTheModulesAndKeepsTheDirectory) {
  ASSERT_STATUS(VMSetDLLLanguage(fixtureLangDir("full").c_str()), VME_OK);
  ASSERT_NE(VMGetDLLResHdl(QELVM_LANG_MODULE), nullptr);
  EXPECT_STATUS(VMSetDLLLanguage(nullptr), VME_OK);
  EXPECT_FALSE(cached(QELVM_LANG_MODULE));
  EXPECT_EQ(text(2), "fixture: no such file");  // loaded afresh from the same place
}

class LangScratch : public qelvm::test::Scratch {
 protected:
  // Modules loaded from the scratch directory are released before it goes.
  void TearDown() override {
    VMSetDLLLanguage(nullptr);
    Scratch::TearDown();
  }
  // Copies the "full" test module into dir (made with its parents' room).
  void plantModule(const std::string &dir) {
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << dir.size();
    std::string from = fixtureLangDir("full") + "\\" QELVM_LANG_MODULE;
    ASSERT_TRUE(CopyFileA(from.c_str(), (dir + "\\" QELVM_LANG_MODULE).c_str(), FALSE));
  }
  // A subdirectory name making path(name) exactly `length` characters.
  std::string pathOfLength(std::size_t length) {
    std::string base = path("");
    return base + std::string(length - base.size(), 'd');
  }
};

TEST_F(LangScratch, ADirectoryLeavingNoRoomForTheModuleIsRefused) {
  std::string fits = pathOfLength(246);  // 246 + "\" + 12 + zero = 260
  plantModule(fits);
  // One more character: no module path of it fits in 260 bytes.
  std::string tooLong = pathOfLength(247);
  ASSERT_TRUE(CreateDirectoryA(tooLong.c_str(), nullptr));
  EXPECT_STATUS(VMSetDLLLanguage(tooLong.c_str()), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(text(2), "(none)");
  EXPECT_STATUS(VMSetDLLLanguage(fits.c_str()), VME_OK);
  EXPECT_EQ(text(2), "fixture: no such file");
  EXPECT_STATUS(VMSetDLLLanguage((tooLong + "\\").c_str()), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(text(2), "fixture: no such file");
  // A relative directory short enough itself, whose full form is not.
  std::string relative = tooLong.substr(dir().size() + 1);
  ASSERT_LT(relative.size(), 246u);
  EXPECT_STATUS(VMSetDLLLanguage(relative.c_str()), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(text(2), "fixture: no such file");
}

TEST_F(LangScratch, ARelativeDirectoryIsKeptInItsFullForm) {
  plantModule(path("rel"));
  ASSERT_STATUS(VMSetDLLLanguage("rel"), VME_OK);  // resolved against the scratch directory
  ASSERT_TRUE(SetCurrentDirectoryA(qelvm::test::programDir().c_str()));
  EXPECT_STATUS(VMSetDLLLanguage(nullptr), VME_OK);
  EXPECT_EQ(text(2), "fixture: no such file");  // loaded again from the same place
  EXPECT_STATUS(VMSetDLLLanguage(path("REL\\").c_str()), VME_OK);
  EXPECT_TRUE(cached(QELVM_LANG_MODULE));  // the same directory: cache kept
}

TEST_F(LangScratch, ModuleNamesOver255CharactersAreRefused) {
  // The directory stays empty: the name is the module's whole path.
  std::string dir255 = pathOfLength(255 - 13);
  std::string dir256 = pathOfLength(256 - 13);
  plantModule(dir255);
  plantModule(dir256);
  std::string name255 = dir255 + "\\" QELVM_LANG_MODULE;
  std::string name256 = dir256 + "\\" QELVM_LANG_MODULE;
  ASSERT_EQ(name255.size(), 255u);
  EXPECT_NE(VMGetDLLResHdl(name255.c_str()), nullptr);
  EXPECT_EQ(VMGetDLLResHdl(name256.c_str()), nullptr);
  EXPECT_STATUS(VMFreeDLLResHdl(name255.c_str()), VME_OK);
  EXPECT_STATUS(VMFreeDLLResHdl(name256.c_str()), ERROR_FILE_NOT_FOUND);
}

TEST(VMGetDLLResHdl, EightNamesAtMostUntilOneIsFreed) {
  // With no language directory the names go to the loader bare.
  const char *names[] = {"kernel32.dll", "user32.dll",  "advapi32.dll", "gdi32.dll",
                         "ole32.dll",    "shell32.dll", "version.dll",  "mpr.dll"};
  VMModule handles[8];
  for (int i = 0; i < 8; ++i) {
    handles[i] = VMGetDLLResHdl(names[i]);
    ASSERT_NE(handles[i], nullptr) << names[i];
  }
  EXPECT_EQ(VMGetDLLResHdl("oleaut32.dll"), nullptr);
  EXPECT_EQ(VMGetDLLResHdl("USER32.DLL"), handles[1]);  // cached: no new entry needed
  EXPECT_STATUS(VMFreeDLLResHdl("Gdi32.dll"), VME_OK);
  EXPECT_STATUS(VMFreeDLLResHdl("gdi32.dll"), ERROR_FILE_NOT_FOUND);
  EXPECT_NE(VMGetDLLResHdl("oleaut32.dll"), nullptr);
  EXPECT_EQ(VMGetDLLResHdl("gdi32.dll"), nullptr);
  EXPECT_STATUS(VMSetDLLLanguage(nullptr), VME_OK);
  EXPECT_STATUS(VMFreeDLLResHdl("kernel32.dll"), ERROR_FILE_NOT_FOUND);
}

TEST(VMGetDLLResHdl, RefusesMissingModulesAndBadNames) {
  EXPECT_EQ(VMGetDLLResHdl("qelvm-no-such-module.rsl"), nullptr);
  EXPECT_EQ(VMGetDLLResHdl(""), nullptr);
  EXPECT_EQ(VMGetDLLResHdl(nullptr), nullptr);
  EXPECT_STATUS(VMFreeDLLResHdl(nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_STATUS(VMFreeDLLResHdl("qelvm-no-such-module.rsl"), ERROR_FILE_NOT_FOUND);
}

// ---- The shipped modules --------------------------------------------------

// Every status word the library can return and VMErrorStr looks up.
std::vector<VMShort> statusWords() {
  std::vector<VMShort> codes;
  for (VMShort c = 1; c <= 88; ++c) codes.push_back(c);
  codes.push_back(VME_EOF);
  codes.push_back(VME_DISKFULL);
  for (VMError c : qelvm::test::kLibraryCodes) codes.push_back(static_cast<VMShort>(c));
  return codes;
}

TEST(ShippedModules, HoldATextForEveryStatusWord) {
  for (const char *language : {QELVM_SHIPPED_LANGUAGES}) {
    ASSERT_STATUS(VMSetDLLLanguage(shippedLangDir(language).c_str()), VME_OK) << language;
    for (VMShort code : statusWords()) {
      std::string t = text(code);
      EXPECT_NE(t, "(none)") << language << " " << code;
      EXPECT_GT(t.size(), 5u) << language << " " << code;
    }
  }
}

// The library reads the string tables itself; for the shipped modules every
// entry of every block they hold comes out byte for byte as the platform's
// LoadStringA gives it, at every buffer size, cut or not, and so does every
// status text.
TEST(ShippedModules, TextsAreWhatThePlatformsStringLoaderGives) {
  for (const char *language : {QELVM_SHIPPED_LANGUAGES}) {
    SCOPED_TRACE(language);
    const std::string file = shippedLangDir(language) + "\\" QELVM_LANG_MODULE;
    HMODULE module = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    int entries = 0;
    for (unsigned block = 1; block <= 0x1000; ++block) {
      if (!FindResourceA(module, MAKEINTRESOURCEA(block), MAKEINTRESOURCEA(6))) continue;
      for (unsigned id = (block - 1) * 16; id < block * 16; ++id) {
        for (int size : {1, 2, 3, 8, 20, 300}) {
          char platform[300], ours[300];
          std::memset(platform, 0xa5, sizeof platform);
          std::memset(ours, 0xa5, sizeof ours);
          int want = LoadStringA(module, id, platform, size);
          EXPECT_EQ(vrLoadString(module, nullptr, static_cast<VMWord>(id), ours,
                                 static_cast<VMWord>(size)),
                    want)
              << id << " into " << size;
          EXPECT_EQ(std::memcmp(ours, platform, sizeof ours), 0) << id << " into " << size;
          if (size == 300 && want > 0) ++entries;
        }
      }
    }
    EXPECT_GT(entries, 100);
    ASSERT_STATUS(VMSetDLLLanguage(shippedLangDir(language).c_str()), VME_OK);
    for (VMShort code : statusWords()) {
      char platform[256], ours[256];
      std::memset(platform, 0xa5, sizeof platform);
      std::memset(ours, 0xa5, sizeof ours);
      int want = LoadStringA(module, static_cast<UINT>(static_cast<VMWord>(code)), platform,
                             sizeof platform);
      EXPECT_EQ(VMErrorStr(code, ours, sizeof ours), want > 0 ? 1 : 0) << code;
      EXPECT_EQ(std::memcmp(ours, platform, sizeof ours), 0) << code;
    }
    FreeLibrary(module);
  }
  VMSetDLLLanguage(nullptr);
}

TEST(ShippedModules, HoldTheDefaultNameAndTheTranslationTable) {
  struct Case {
    const char *language;
    const char *untitled;
  };
  for (const Case &c : {Case{"en", "Untitled"}, Case{"de", "Unbenannt"}}) {
    ASSERT_STATUS(VMSetDLLLanguage(shippedLangDir(c.language).c_str()), VME_OK);
    VMModule module = VMGetDLLResHdl(QELVM_LANG_MODULE);
    ASSERT_NE(module, nullptr);
    char name[32];
    EXPECT_EQ(vrLoadString(module, nullptr, 10000, name, sizeof name), std::strlen(c.untitled));
    EXPECT_STREQ(name, c.untitled);

    HRSRC info =
        FindResourceA(static_cast<HMODULE>(module), MAKEINTRESOURCEA(130), MAKEINTRESOURCEA(10));
    ASSERT_NE(info, nullptr) << c.language;
    EXPECT_EQ(SizeofResource(static_cast<HMODULE>(module), info), 256u);
    const unsigned char *table = static_cast<const unsigned char *>(
        LockResource(LoadResource(static_cast<HMODULE>(module), info)));
    ASSERT_NE(table, nullptr);
    // Mac OS Roman -> Windows-1252: ASCII kept, letters and signs moved,
    // characters Windows-1252 lacks become '_'.
    const unsigned char pairs[][2] = {{'A', 'A'},   {0x00, 0x00}, {0x7F, 0x7F}, {0x80, 0xC4},
                                      {0x8A, 0xE4}, {0x9F, 0xFC}, {0xA7, 0xDF}, {0xA5, 0x95},
                                      {0xD2, 0x93}, {0xDB, 0x80}, {0xCA, 0xA0}, {0xB0, '_'},
                                      {0xF0, '_'},  {0xFF, '_'}};
    for (const auto &p : pairs) EXPECT_EQ(table[p[0]], p[1]) << c.language << " " << int(p[0]);
  }
}

}  // namespace
