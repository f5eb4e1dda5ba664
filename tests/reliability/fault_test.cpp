// Fault sweeps of the library's families: each scenario is a host's main
// use of a family, run once per failure point of the platform calls it
// makes (see sweep.h for what every run must hold).
//
//   1. Memory blocks, full names and temporary names
//   2. The registry script at load (through loadhost, a host with its own
//      loader step)
#include <windows.h>

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "fm/scratch.h"
#include "qelvm32.h"
#include "reliability/sweep.h"

namespace {

using qelvm::test::Scratch;

class FaultSweep : public Scratch {};

// The host frees a block the library handed it; it must come unlocked.
void hostFree(rel::Run &run, HGLOBAL block, const char *what) {
  if (!block) return;
  if (rel::handOver(block) != 0) run.problem(std::string(what) + " was handed over locked");
  GlobalFree(block);
}

// ---- 1. Memory blocks, full names and temporary names ------------------------

TEST_F(FaultSweep, MemoryBlocksAndNames) {
  const std::string dir = this->dir();
  rel::Scenario s;
  s.family = "memory blocks, full names, temporary names";
  s.reset = [] {};
  s.body = [dir](rel::Run &run) {
    // A fixed block keeps its bytes across a resize.
    auto *p = static_cast<unsigned char *>(MMGlobalFixAlloc(1000));
    if (!run.value("MMGlobalFixAlloc", p != nullptr)) return false;
    memset(p, 0x5a, 1000);
    auto *q = static_cast<unsigned char *>(MMGlobalFixReAlloc(p, 5000));
    if (!run.value("MMGlobalFixReAlloc", q != nullptr)) {
      // The old block is still the host's to free (its address holds).
      MMGlobalFixFree(p);
      return false;
    }
    for (int i = 0; i < 1000; ++i)
      if (q[i] != 0x5a) {
        run.problem("MMGlobalFixReAlloc lost the block's bytes");
        break;
      }
    MMGlobalFixFree(q);

    // The largest block: the host's, unlocked.
    VMWord size = 0xa5a5;
    VMHandle big = MMAllocLargest(&size);
    if (!run.value("MMAllocLargest", big != nullptr)) return false;
    if (size % 2048 != 0 || size == 0) run.problem("MMAllocLargest size not a multiple of 2048");
    VMError st = MMResizeHandle(&big, 100);
    hostFree(run, static_cast<HGLOBAL>(big), "MMAllocLargest's block");
    if (!run.ok("MMResizeHandle", st)) return false;

    // A full name comes in a block of the host's.
    FileSpec spec;
    memset(&spec, 0xa5, sizeof spec);
    FMWInitFS(&spec, (dir + "\\name.dat").c_str(), 0);
    VMHandle full = reinterpret_cast<VMHandle>(0xa5a5a5a5);
    st = FMFullName(&spec, 1, &full);
    if (!run.ok("FMFullName", st)) {
      if (full) run.problem("FMFullName failed but left a handle");
      return false;
    }
    const char *text = static_cast<const char *>(GlobalLock(full));
    if (!text || std::string(text) != dir + "\\") run.problem("FMFullName's directory is wrong");
    GlobalUnlock(full);
    hostFree(run, static_cast<HGLOBAL>(full), "FMFullName's block");

    // Case-insensitive compare through two global copies.
    if (!run.value("vstrncmpi", vstrncmpi("abd", "ABC", 3) == 1)) return false;

    // A temporary name made in a given directory.
    FileSpec temp;
    memset(&temp, 0xa5, sizeof temp);
    FMWInitFS(&temp, "", 'r' | 'e' << 8 | 'l' << 16);
    strcpy(temp.name, (dir + "\\x").c_str());
    st = FMCreateTempName(&temp);
    if (!run.ok("FMCreateTempName", st)) return false;
    if (GetFileAttributesA(temp.name) == INVALID_FILE_ATTRIBUTES)
      run.problem("FMCreateTempName made no file");
    DeleteFileA(temp.name);
    return true;
  };
  EXPECT_GT(rel::sweep(s), 0);
}

// ---- 2. The registry script at load ----------------------------------------------
//
// The script runs inside the library's process attach, before any test
// could patch the import table of a normally loaded library.  loadhost.exe
// maps the shipped DLL without resolving it, resolves the imports itself
// with the hooks in place and runs the attach (see loadhost.cpp).  It is
// copied as HOST.EXE beside HOSTreg.txt, so the script is the one a host of
// that name meets; each failure point is one run of it, and the run after
// it, without injection, must seed everything (the library still works).

namespace script {

const char kKey[] = "Software\\QelvmReliability";

// Runs a program, returns its standard output ("" when it cannot be run).
std::string runProgram(const std::string &command) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return "";
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &si, &pi);
  CloseHandle(writeEnd);
  std::string out;
  if (started) {
    char chunk[512];
    DWORD got = 0;
    while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got) out.append(chunk, got);
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(readEnd);
  return out;
}

// A value as "type:text" ("" when absent).
std::string readValue(const char *sub, const char *name) {
  HKEY key;
  std::string path = std::string(kKey) + "\\" + sub;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char data[600] = {};
  DWORD type = 0, size = sizeof data - 1;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(data), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return "";
  if (type == REG_DWORD) return "dword:" + std::to_string(*reinterpret_cast<DWORD *>(data));
  if (type == REG_SZ) return "sz:" + std::string(data);
  return "type" + std::to_string(type);
}

// The test key and its two sections (the script makes no others).
void removeKeys() {
  for (const char *sub : {"Seeded", "Kept"})
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kKey) + "\\" + sub).c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
}

void resetRegistry() {
  removeKeys();
  HKEY key;
  std::string path = std::string(kKey) + "\\Kept";
  RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                  nullptr);
  const char old[] = "old text";
  RegSetValueExA(key, "Existing", 0, REG_SZ, reinterpret_cast<const BYTE *>(old), sizeof old);
  RegCloseKey(key);
}

struct Expected {
  const char *sub, *name;
  std::string value;
};

}  // namespace script

TEST_F(FaultSweep, RegistryScriptAtLoad) {
  using namespace script;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string bin(self, strrchr(self, '\\'));
  const std::string host = path("HOST.EXE");
  ASSERT_TRUE(CopyFileA((bin + "\\reliability_loadhost.exe").c_str(), host.c_str(), FALSE));
  writeFile(path("HOSTreg.txt"),
            "REGEDIT4\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\QelvmReliability\\Seeded]\r\n"
            "\"Text\"=\"hello\"\r\n"
            "\"Number\"=dword:10\r\n"
            "\"Dir\"=\"KestraneDir\\\\data\"\r\n"
            "@=\"default\"\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\QelvmReliability\\Kept]\r\n"
            "\"Existing\"=\"new text\"\r\n"
            "\"Second\"=\"two\"\r\n");
  const std::vector<Expected> seeded = {
      {"Seeded", "Text", "sz:hello"},
      {"Seeded", "Number", "dword:10"},
      {"Seeded", "Dir", "sz:" + dir() + "\\data"},
      {"Seeded", "", "sz:default"},
      {"Kept", "Second", "sz:two"},
  };
  // The file and registry calls of the import; the C runtime's allocator
  // is left alone, since its own start-up (not the library's) uses it.
  const std::string only =
      "CreateFileA,ReadFile,fopen,fgets,RegCreateKeyExA,RegOpenKeyExA,RegQueryValueExA,"
      "RegSetValueExA,GlobalAlloc,GlobalLock,HeapAlloc";
  const std::string command = "\"" + host + "\" \"" + bin + "\\QELVM32.dll\" ";

  // One load; `complete` requires every value seeded.
  auto load = [&](long n, bool complete) -> std::string {
    resetRegistry();
    std::string out = runProgram(command + std::to_string(n) + " " + only);
    std::string label = "N=" + std::to_string(n) + ": " + out.substr(0, out.find('\n'));
    EXPECT_NE(out.find("attach=1 "), std::string::npos) << label << " (the load must not fail)";
    EXPECT_NE(out.find("revision=0207ffff"), std::string::npos) << label;
    EXPECT_NE(out.find(" held=0"), std::string::npos) << label << "\n" << out;
    // An existing value is never overwritten, whatever failed.
    EXPECT_EQ(readValue("Kept", "Existing"), "sz:old text") << label;
    for (const Expected &e : seeded) {
      std::string got = readValue(e.sub, e.name);
      if (complete || !got.empty())
        EXPECT_EQ(got, e.value) << label << ": " << e.sub << "\\" << e.name;
    }
    return out;
  };

  std::string clean = load(0, true);
  long points = 0;
  for (long n = 1; n < 200 && !HasFailure(); ++n) {
    std::string out = load(n, false);
    if (out.find("fired=none") != std::string::npos) break;
    ++points;
    load(0, true);  // the next load seeds everything
  }
  removeKeys();
  printf("[fault-sweep] registry script at load: %ld failure points injected (%s)\n", points,
         clean.substr(0, clean.find(" fired")).c_str());
  EXPECT_GT(points, 0);
}

}  // namespace
