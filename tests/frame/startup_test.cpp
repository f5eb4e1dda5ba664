// Start-up as a host meets it: the host program copied into a scratch
// directory under a chosen name, with its registry script beside it, run in
// a process of its own; then the registry is read back.  Also the platform
// kind a host sees (which Wine lets us choose per program).
#include <cstring>
#include <string>

#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "support/platform.h"
#include "support/run.h"

namespace {

using qelvm::test::programDir;
using qelvm::test::runProgram;
using qelvm::test::RunResult;

const char kRevisionLine[] = "revision 0207ffff platform ";

class Startup : public qelvm::test::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    if (HasFatalFailure()) return;
    key_ = std::string("Software\\QelvmTest\\") +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(
        CopyFileA((programDir() + "QELVM32.dll").c_str(), path("QELVM32.dll").c_str(), FALSE));
  }
  void TearDown() override {
    SHDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, key_.c_str());
    Scratch::TearDown();
  }

  // The host program as <exe> in the scratch directory, run once.
  RunResult runHostAs(const std::string &exe) {
    CopyFileA((programDir() + "frame_host.exe").c_str(), path(exe).c_str(), FALSE);
    return runProgram(path(exe));
  }

  // Writes the script, with @KEY@ standing for this test's own key.
  void writeScript(const std::string &name, std::string script) {
    for (std::size_t at; (at = script.find("@KEY@")) != std::string::npos;)
      script.replace(at, 5, key_);
    writeFile(path(name), script);
  }

  // A value below this test's key as "sz:text", "dw:number", "(no key)",
  // "(missing)" or "(bad size)" for text whose size is not its length + 1.
  std::string value(HKEY root, const std::string &sub, const char *name) const {
    HKEY key;
    if (RegOpenKeyExA(root, (key_ + sub).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return "(no key)";
    DWORD type = 0, size = 0;
    char data[1024];
    std::memset(data, 0xa5, sizeof data);
    size = sizeof data;
    const LONG r =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(data), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return "(missing)";
    if (type == REG_DWORD && size == 4) {
      DWORD v;
      std::memcpy(&v, data, 4);
      return "dw:" + std::to_string(static_cast<long>(static_cast<LONG>(v)));
    }
    if (type == REG_SZ) {
      if (size == 0 || data[size - 1] != 0 || std::strlen(data) + 1 != size) return "(bad size)";
      return std::string("sz:") + data;
    }
    return "type " + std::to_string(type);
  }

  void setString(HKEY root, const std::string &sub, const char *name, const char *text) const {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, (key_ + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                   static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
  }

  DWORD valueCount(HKEY root, const std::string &sub) const {
    HKEY key;
    if (RegOpenKeyExA(root, (key_ + sub).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return 0xFFFF;
    DWORD count = 0xFFFF;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return count;
  }

  std::string key_;
};

void expectLoaded(const RunResult &r) {
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.output.rfind(kRevisionLine, 0), 0u) << r.output;
}

TEST_F(Startup, NoScriptLeavesTheRegistryUntouched) {
  // A script under any other name than HOSTreg.txt is not the host's.
  const std::string script = "REGEDIT4\n\n[HKEY_CURRENT_USER\\@KEY@]\n\"a\"=\"1\"\n";
  writeScript("HOST.reg.txt", script);
  writeScript("OTHERreg.txt", script);
  expectLoaded(runHostAs("HOST.EXE"));
  EXPECT_EQ(value(HKEY_CURRENT_USER, "", "a"), "(no key)");
}

TEST_F(Startup, ScriptBesideTheHostIsImportedAtEveryLoad) {
  writeScript("HOSTreg.txt",
              "REGEDIT4\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\@KEY@\\App]\r\n"
              "\"Name\"=\"Demo\"\r\n"
              "\"Count\"=dword:10\r\n"
              "\"Hex\"=dword:ff\r\n"
              "\"Kept\"=\"from the script\"\r\n"
              "\"Home\"=\"KestraneDir\\\\data\"\r\n"
              "\"Win\"=\"WindowsDirX\"\r\n"
              "\"Mid\"=\"at KestraneDir\"\r\n"
              "\"Unc\"=\"\\\\\\\\server\\\\share\"\r\n"
              "@=\"\"\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\@KEY@\\Machine]\r\n"
              "\"Dir\"=\"KestraneDir\"\r\n"
              "[HKEY_CURRENT_USER\\@KEY@\\Swallowed]\r\n"
              "\"Lost\"=\"1\"\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\@KEY@\\Defaults]\r\n"
              "@=\"filled\"\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\@KEY@\\Empty]\r\n");
  setString(HKEY_CURRENT_USER, "\\App", "Kept", "old");
  setString(HKEY_CURRENT_USER, "\\App", "Home", "stale");
  setString(HKEY_CURRENT_USER, "\\Defaults", "", "");

  char windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
  const std::string hostDir = dir();  // no trailing backslash
  for (int load = 0; load < 2; ++load) {
    expectLoaded(runHostAs("HOST.EXE"));
    EXPECT_EQ(value(HKEY_CURRENT_USER, "\\App", "Name"),
              load == 0 ? "sz:Demo" : "sz:set by the user");
    EXPECT_EQ(value(HKEY_CURRENT_USER, "\\App", "Count"), "dw:10");
    EXPECT_EQ(value(HKEY_CURRENT_USER, "\\App", "Hex"), "dw:0");
    EXPECT_EQ(value(HKEY_CURRENT_USER, "\\App", "Kept"), "sz:old");
    EXPECT_EQ(value(HKEY_CURRENT_USER, "\\App", "Home"), "sz:" + hostDir + "\\data");
    EXPECT_EQ(value(HKEY_CURRENT_USER, "\\App", "Win"), std::string("sz:") + windows + "X");
    EXPECT_EQ(value(HKEY_CURRENT_USER, "\\App", "Mid"), "sz:at KestraneDir");
    EXPECT_EQ(value(HKEY_CURRENT_USER, "\\App", "Unc"), "sz:\\server\\share");
    EXPECT_EQ(value(HKEY_CURRENT_USER, "\\App", ""), "sz:");
    EXPECT_EQ(value(HKEY_LOCAL_MACHINE, "\\Machine", "Dir"), "sz:" + hostDir);
    EXPECT_EQ(value(HKEY_CURRENT_USER, "\\Swallowed", "Lost"), "(no key)");
    EXPECT_EQ(value(HKEY_CURRENT_USER, "\\Defaults", ""), "sz:filled");
    EXPECT_EQ(valueCount(HKEY_CURRENT_USER, "\\Empty"), 0u);
    // Macro values follow the host on every load; others stay as set.
    setString(HKEY_CURRENT_USER, "\\App", "Home", "stale");
    setString(HKEY_CURRENT_USER, "\\App", "Name", "set by the user");
  }
}

// Notepad and many editors save UTF-8 with a byte-order mark before the
// first line: the script is read after it, not ignored.
TEST_F(Startup, AScriptSavedWithAByteOrderMarkIsImported) {
  writeScript("HOSTreg.txt",
              "\xEF\xBB\xBFREGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\@KEY@\\App]\r\n"
              "\"Name\"=\"Demo\"\r\n\"Count\"=dword:10\r\n");
  expectLoaded(runHostAs("HOST.EXE"));
  EXPECT_EQ(value(HKEY_CURRENT_USER, "\\App", "Name"), "sz:Demo");
  EXPECT_EQ(value(HKEY_CURRENT_USER, "\\App", "Count"), "dw:10");
}

// Bad scripts are silent: the load succeeds and only what the layout allows
// reaches the registry.
TEST_F(Startup, BadScriptsNeverFailTheLoad) {
  std::string garbage = "REGEDIT4\n[HKEY_CURRENT_USER\\@KEY@\\G]\n";
  for (unsigned i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919u) >> 3);
  struct Case {
    const char *what;
    std::string script;
    const char *sub;  // a key that ...
    DWORD values;     // ... holds this many values afterwards (0xFFFF: absent)
  };
  const Case cases[] = {
      {"empty file", "", "", 0xFFFF},
      {"binary garbage", std::string("\x00\xff\x1a\r\r\n[\\\"", 10) + garbage, "", 0xFFFF},
      {"garbage after a good head", garbage, "\\G", 0},
      {"missing quotes",
       "REGEDIT4\n[HKEY_CURRENT_USER\\@KEY@\\Q]\n\"a=\"1\n\"b\"=\"2\"\n\n"
       "[HKEY_CURRENT_USER\\@KEY@\\R]\n\"c\"=\"3\n",
       "\\Q", 0},
      {"10,000-character line",
       "REGEDIT4\n[HKEY_CURRENT_USER\\@KEY@\\L]\n\"a\"=\"" + std::string(10000, 'v') +
           "\"\n\n[HKEY_CURRENT_USER\\@KEY@\\M]\n\"b\"=\"2\"\n",
       "\\M", 1},
  };
  for (const Case &c : cases) {
    SHDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
    writeScript("HOSTreg.txt", c.script);
    expectLoaded(runHostAs("HOST.EXE"));
    EXPECT_EQ(valueCount(HKEY_CURRENT_USER, c.sub), c.values) << c.what;
  }
  EXPECT_EQ(value(HKEY_CURRENT_USER, "\\M", "b"), "sz:2");
  EXPECT_EQ(valueCount(HKEY_CURRENT_USER, "\\L"), 0u);
}

// The platform kind through VMGetSystemVersion in a host of its own.  Wine
// reports the platform per program (AppDefaults\<exe>\Version), so there
// each kind comes through; Windows reports itself to every program, the NT
// kind on every Windows the library runs on (XP and later).
TEST_F(Startup, PlatformKindFollowsThePlatform) {
  const bool wine = qelvm::test::underWine();
  qelvm::test::expectation(wine ? "under Wine: each host has the platform its AppDefaults "
                                  "version key names"
                                : "on Windows: every host reports this system, kind 3 (NT)");
  struct Case {
    const char *version;
    const char *exe;
    const char *kind;
  };
  const Case cases[] = {
      {"win31", "KINDW31.EXE", "2"}, {"win95", "KINDW95.EXE", "4"}, {"winxp", "KINDWXP.EXE", "3"}};
  for (const Case &c : cases) {
    const std::string appKey = std::string("Software\\Wine\\AppDefaults\\") + c.exe;
    if (wine) {
      HKEY key;
      ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, appKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE *>(c.version),
                     static_cast<DWORD>(std::strlen(c.version) + 1));
      RegCloseKey(key);
    }
    const RunResult r = runHostAs(c.exe);
    if (wine) SHDeleteKeyA(HKEY_CURRENT_USER, appKey.c_str());
    EXPECT_EQ(r.exitCode, 0u) << c.version;
    EXPECT_EQ(r.output, std::string(kRevisionLine) + (wine ? c.kind : "3") + "\n") << c.version;
  }
}

}  // namespace
