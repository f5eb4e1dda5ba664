// VMBuildLangPath from real stored settings: registry values under
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, and the initialization file's
// section on the Win32s platform (a host program of its own that Wine runs
// as Windows 3.1; on Windows those tests skip).  The tests share the
// settings key and win.ini, so they run one at a time (RESOURCE_LOCK).
#include <cstring>

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "support/platform.h"
#include "support/run.h"

namespace {

const char kKey[] = "software\\corvane\\Kestrane65";
const char kParent[] = "software\\corvane";

void removeKey(HKEY root) {
  RegDeleteKeyA(root, kKey);
  RegDeleteKeyA(root, kParent);
}

HKEY createKey(HKEY root) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(root, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  return key;
}

// Stores value; unterminated, without its zero byte.  Then the byte after
// the counted data is no zero either: RegSetValueExA takes a zero there in
// as the terminator the caller forgot to count (NT does, and Wine with it).
void setValue(HKEY key, const char *name, const std::string &value, DWORD type = REG_SZ,
              bool terminated = true) {
  const std::string data = terminated ? value : value + '#';
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE *>(data.c_str()),
                           static_cast<DWORD>(value.size() + (terminated ? 1 : 0))),
            ERROR_SUCCESS);
}

// VMBuildLangPath into a buffer of exactly size bytes followed by a guard;
// "status [out]".
std::string build(const char *dirValue, const char *langValue, VMWord size) {
  std::string buffer(size + 8u, '\xa5');
  VMError status = VMBuildLangPath(dirValue, langValue, &buffer[0], size);
  EXPECT_EQ(buffer.substr(size), std::string(8, '\xa5')) << "wrote past size";
  std::string out = size > 0 ? buffer.c_str() : "";
  return std::to_string(status) + " [" + out + "]";
}

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    removeKey(HKEY_CURRENT_USER);
    removeKey(HKEY_LOCAL_MACHINE);
  }
  void TearDown() override {
    removeKey(HKEY_CURRENT_USER);
    removeKey(HKEY_LOCAL_MACHINE);
  }
};

TEST_F(Settings, RegistryValuesUnderTheUserKey) {
  HKEY key = createKey(HKEY_CURRENT_USER);
  setValue(key, "Dir", "C:\\Lang");
  setValue(key, "Lang", "de");
  setValue(key, "Lang259", std::string(259, 'x'));
  setValue(key, "Lang260", std::string(260, 'x'));
  setValue(key, "Number", "1234", REG_DWORD);
  setValue(key, "Expand", "C:\\%TEMP%", REG_EXPAND_SZ);
  setValue(key, "Bare", "de", REG_SZ, false);
  RegCloseKey(key);

  struct Case {
    const char *dir, *lang;
    VMWord size;
    std::string expect;
  };
  const Case cases[] = {
      {"Dir", "Lang", 64, "0 [C:\\Lang\\de]"},
      {"Dir", "Lang", 13, "0 [C:\\Lang\\de]"},  // 8 + 1 + 3 = 12 < 13
      {"Dir", "Lang", 12, "3 []"},              // the profile rule would take 11
      {"Dir", "Lang", 8, "3 []"},               // the directory value fills out
      {"Dir", "Lang", 7, "3 []"},               // the directory value is longer
      {"Dir", "Lang259", 300, "0 [C:\\Lang\\" + std::string(259, 'x') + "]"},
      {"Dir", "Lang260", 300, "3 []"},  // longer than its 260-byte buffer
      {"Dir", "Number", 64, "3 []"},
      {"Expand", "Lang", 64, "3 []"},
      {"Dir", "Bare", 64, "3 []"},  // stored without its terminator
      {"Dir", "Missing", 64, "3 []"},
      {"Dir", "", 64, "3 []"},
      {"", "Lang", 64, "3 []"},
      {"Dir", "Lang", 0, "3 []"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(build(c.dir, c.lang, c.size), c.expect) << c.dir << " " << c.lang << " " << c.size;
  }
  char out[16];
  std::memset(out, 0xa5, sizeof out);
  EXPECT_EQ(VMBuildLangPath(nullptr, "Lang", out, sizeof out), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(VMBuildLangPath("Dir", nullptr, out, sizeof out), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(VMBuildLangPath("Dir", "Lang", nullptr, 16), ERROR_PATH_NOT_FOUND);
}

TEST_F(Settings, TheMachineKeyServesOnlyWhenTheUserKeyIsMissing) {
  HKEY machine = createKey(HKEY_LOCAL_MACHINE);
  setValue(machine, "Dir", "D:\\Shared");
  setValue(machine, "Lang", "en");
  RegCloseKey(machine);
  EXPECT_EQ(build("Dir", "Lang", 64), "0 [D:\\Shared\\en]");

  HKEY user = createKey(HKEY_CURRENT_USER);  // present, without the values
  RegCloseKey(user);
  EXPECT_EQ(build("Dir", "Lang", 64), "3 []");
  EXPECT_EQ(build("Dir", "Lang", 64), "3 []");

  removeKey(HKEY_LOCAL_MACHINE);
  removeKey(HKEY_CURRENT_USER);
  EXPECT_EQ(build("Dir", "Lang", 64), "3 []");
}

// ---- The Win32s branch ----------------------------------------------------
//
// Only Wine can make a program's platform Windows 3.1 (its AppDefaults
// version key); Windows reports its own platform to every program, so
// there the branch cannot be reached and the tests skip.

const char kHost[] = "lang_settings_host.exe";
const char kAppDefaults[] = "Software\\Wine\\AppDefaults\\lang_settings_host.exe";

// Runs the settings host with args under the platform version `version`
// and returns what it printed.
std::string runHost(const char *version, const std::string &args) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAppDefaults, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE *>(version),
                 static_cast<DWORD>(std::strlen(version) + 1));
  RegCloseKey(key);

  const qelvm::test::RunResult run =
      qelvm::test::runProgram(qelvm::test::programDir() + kHost, args);
  EXPECT_EQ(run.exitCode, 0u) << "the host wrote past size or failed";
  RegDeleteKeyA(HKEY_CURRENT_USER, kAppDefaults);
  return run.output;
}

class ProfileSettings : public Settings {
 protected:
  void SetUp() override {
    if (!qelvm::test::underWine())
      GTEST_SKIP() << "the Win32s branch needs a host that the platform reports as Windows 3.1, "
                      "which only Wine does (AppDefaults\\<exe>\\Version)";
    Settings::SetUp();
    WriteProfileStringA("CORVANE", nullptr, nullptr);
  }
  void TearDown() override {
    if (!qelvm::test::underWine()) return;  // the initialization file untouched
    WriteProfileStringA("CORVANE", nullptr, nullptr);
    Settings::TearDown();
  }
};

TEST_F(ProfileSettings, Win32sReadsTheInitializationFile) {
  ASSERT_TRUE(WriteProfileStringA("CORVANE", "Dir", "C:\\Lang"));
  ASSERT_TRUE(WriteProfileStringA("CORVANE", "Lang", "de"));
  ASSERT_TRUE(WriteProfileStringA("CORVANE", "Long", std::string(300, 'y').c_str()));
  // The registry holds other values: the Win32s branch must not read them.
  HKEY key = createKey(HKEY_CURRENT_USER);
  setValue(key, "Dir", "R:\\Registry");
  setValue(key, "Lang", "en");
  RegCloseKey(key);

  std::string out = runHost("win31",
                            "Dir Lang 64 "
                            "Dir Lang 11 "  // 7 + 1 + 2 = 10 < 11
                            "Dir Lang 10 "
                            "Dir Lang 8 "    // the directory value fills out
                            "Dir Long 400 "  // cut to 259 characters
                            "Dir Missing 64 "
                            "Missing Lang 64 "
                            "Dir \"\" 64");
  EXPECT_EQ(out,
            "2 0 [C:\\Lang\\de]\n"
            "2 0 [C:\\Lang\\de]\n"
            "2 3 []\n"
            "2 3 []\n"
            "2 0 [C:\\Lang\\" +
                std::string(259, 'y') +
                "]\n"
                "2 3 []\n"
                "2 3 []\n"
                "2 3 []\n");
  // The same host as Windows XP reads the registry.
  EXPECT_EQ(runHost("winxp", "Dir Lang 64"), "3 0 [R:\\Registry\\en]\n");
}

}  // namespace
