// Fault sweeps of the library's families: each scenario is a host's main
// use of a family, run once per failure point of the platform calls it
// makes (see sweep.h for what every run must hold).
//
//   1. Memory blocks, full names and temporary names
//   2. The registry script at load (through loadhost, a host with its own
//      loader step)
//   3. Native files: plain, buffered, detached
//   4. Memory files
//   5. Copy and rename
//   6. LZW compression and expansion
//   7. Language: directory, texts, translation
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "reliability/sweep.h"
#include "support/bytes.h"
#include "support/run.h"
#include "support/scratch.h"

namespace {

using qelvm::test::Scratch;
using qelvm::test::words;

class FaultSweep : public Scratch {
 public:
  using Scratch::exists;
  using Scratch::readFile;
  using Scratch::writeFile;
};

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
    std::memset(p, 0x5a, 1000);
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
    std::memset(&spec, 0xa5, sizeof spec);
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
    std::memset(&temp, 0xa5, sizeof temp);
    FMWInitFS(&temp, "", 'r' | 'e' << 8 | 'l' << 16);
    std::strcpy(temp.name, (dir + "\\x").c_str());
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
  const std::string bin = qelvm::test::programDir();
  const std::string host = path("HOST.EXE");
  ASSERT_TRUE(CopyFileA((bin + "reliability_loadhost.exe").c_str(), host.c_str(), FALSE));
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
  const std::string args = "\"" + bin + "QELVM32.dll\" ";

  // One load; `complete` requires every value seeded.
  auto load = [&](long n, bool complete) -> std::string {
    resetRegistry();
    std::string out = qelvm::test::runProgram(host, args + std::to_string(n) + " " + only).output;
    std::string label = "N=" + std::to_string(n) + ": " + out.substr(0, out.find('\n'));
    EXPECT_NE(out.find("attach=1 "), std::string::npos) << label << " (the load must not fail)";
    EXPECT_NE(out.find("revision=0207ffff"), std::string::npos) << label;
    EXPECT_NE(out.find(" held=0"), std::string::npos) << label << "\n" << out;
    // An existing value is never overwritten, whatever failed.
    EXPECT_EQ(readValue("Kept", "Existing"), "sz:old text") << label;
    for (const Expected &e : seeded) {
      std::string got = readValue(e.sub, e.name);
      if (complete || !got.empty()) {
        EXPECT_EQ(got, e.value) << label << ": " << e.sub << "\\" << e.name;
      }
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
  std::printf("[fault-sweep] registry script at load: %ld failure points injected (%s)\n", points,
              clean.substr(0, clean.find(" fired")).c_str());
  EXPECT_GT(points, 0);
}

// ---- 3. Native files ----------------------------------------------------------------
//
// Create, write 20,000 bytes, flush, grow and cut, read back at scattered
// places, read sequentially to the end, close, reopen for reading and read
// it all.  Bytes that a successful FMFlush covered must be in the file
// afterwards, whatever failed later.

enum class Native { kPlain, kBuffered, kDetached };

bool nativeBody(rel::Run &run, const std::string &file, Native kind) {
  const std::string data = words(20000, 7);
  std::size_t committed = 0;
  char buf[20000];
  FileSpec f;
  std::memset(&f, 0xa5, sizeof f);
  FMWInitFS(&f, file.c_str(), 0);
  auto same = [&](std::size_t pos, std::size_t n, const char *what) {
    if (std::memcmp(buf, data.data() + pos, n) != 0)
      run.problem(std::string(what) + " read wrong bytes");
  };
  bool done = [&] {
    if (!run.ok("FMOpenCreate", FMOpenCreate(&f))) return false;
    if (kind == Native::kBuffered) {
      FMBufReqParms req;
      FMBufInitReqParms(nullptr, &req);
      req.writeSize = 4096;
      req.readSize = 1024;
      req.readCount = 3;
      if (!run.ok("FMBufRequestBuffering", FMBufRequestBuffering(&f, &req))) return false;
    }
    if (kind == Native::kDetached) {
      f.flags |= FSF_DETACHED;
      if (!run.ok("FMFlush (let go of the handle)", FMFlush(&f))) return false;
    }
    if (kind == Native::kBuffered) {
      for (VMDWord pos = 0; pos < data.size(); pos += 100)
        if (!run.ok("FMWrite (small)", FMWrite(&f, pos, 100, data.data() + pos))) return false;
    } else {
      if (!run.ok("FMWrite", FMWrite(&f, 0, 8000, data.data()))) return false;
      if (!run.ok("FMWrite", FMWrite(&f, 8000, 12000, data.data() + 8000))) return false;
    }
    if (!run.ok("FMFlush", FMFlush(&f))) return false;
    committed = data.size();
    if (!run.ok("FMSetEOF (grow)", FMSetEOF(&f, 25000))) return false;
    if (!run.ok("FMSetEOF (cut)", FMSetEOF(&f, 20000))) return false;
    for (VMDWord pos : {0u, 1000u, 1030u, 5000u, 1010u, 19950u}) {
      if (!run.ok("FMRead (small)", FMRead(&f, pos, 50, buf))) return false;
      same(pos, 50, "FMRead");
    }
    if (!run.ok("FMSeek", FMSeek(&f, 19000))) return false;
    VMWord got = 0xa5a5;
    if (!run.ok("FMSeqRead", FMSeqRead(&f, 2000, buf, &got))) return false;
    if (got != 1000) run.problem("FMSeqRead did not report the 1,000 bytes left");
    same(19000, 1000, "FMSeqRead");
    if (!run.expect("FMSeqRead at the end", FMSeqRead(&f, 10, buf, &got), VME_EOF)) return false;
    FMClose(&f);
    if (!run.ok("FMOpen (read)", FMOpen(&f, FM_MODE_READ))) return false;
    if (!run.value("FMGetEOF", FMGetEOF(&f) == data.size())) return false;
    if (!run.ok("FMRead (all)", FMRead(&f, 0, 20000, buf))) return false;
    same(0, 20000, "FMRead (all)");
    return true;
  }();
  FMClose(&f);
  std::string disk = FaultSweep::readFile(file);
  if (committed && disk.compare(0, committed, data, 0, committed) != 0)
    run.problem("bytes that FMFlush acknowledged are missing from the file");
  return done;
}

void nativeSweep(const std::string &file, Native kind, const char *family) {
  rel::Scenario s;
  s.family = family;
  s.reset = [file] { DeleteFileA(file.c_str()); };
  s.body = [file, kind](rel::Run &run) { return nativeBody(run, file, kind); };
  EXPECT_GT(rel::sweep(s), 0);
}

TEST_F(FaultSweep, NativeFile) { nativeSweep(path("a.dat"), Native::kPlain, "native file"); }
TEST_F(FaultSweep, NativeFileBuffered) {
  nativeSweep(path("a.dat"), Native::kBuffered, "native file, buffered");
}
TEST_F(FaultSweep, NativeFileDetached) {
  nativeSweep(path("a.dat"), Native::kDetached, "native file, detached");
}

// ---- 4. Memory files -------------------------------------------------------------------
//
// Build a file in memory in small pieces (through the 512-byte write-behind
// buffer) and one large one, flush, read back, close, take the block, open
// a second file over it and read it all.  The block the host takes must
// hold every byte that FMFlush acknowledged.

bool memoryBody(rel::Run &run, bool buffered) {
  const std::string data = words(12000, 3);
  std::size_t committed = 0;
  char buf[12000];
  VMShort id = -1;
  if (!run.ok("MFInstallSFM", MFInstallSFM(&id))) return false;
  if (!buffered) FMBufAllowBuffering(id, 0, 0);  // no block at open
  FileSpec m, r;
  std::memset(&m, 0xa5, sizeof m);
  std::memset(&r, 0xa5, sizeof r);
  HGLOBAL block = nullptr;
  bool done = [&] {
    if (!run.ok("FMCreateSpec", FMCreateSpec(&m, id, 0, "mem", 0))) return false;
    if (!run.ok("FMOpenCreate", FMOpenCreate(&m))) return false;
    for (VMDWord pos = 0; pos < 9000; pos += 300)
      if (!run.ok("FMWrite (small)", FMWrite(&m, pos, 300, data.data() + pos))) return false;
    if (!run.ok("FMWrite", FMWrite(&m, 9000, 3000, data.data() + 9000))) return false;
    if (!run.ok("FMFlush", FMFlush(&m))) return false;
    committed = data.size();
    if (!run.ok("FMRead", FMRead(&m, 100, 5000, buf))) return false;
    if (std::memcmp(buf, data.data() + 100, 5000) != 0) run.problem("FMRead read wrong bytes");
    FMClose(&m);
    block = static_cast<HGLOBAL>(MFHandle(&m));
    if (!run.value("MFHandle", block != nullptr)) return false;
    if (!run.ok("FMCreateSpec (over the block)", FMCreateSpec(&r, id, 0, "again", block)))
      return false;
    if (!run.ok("FMOpen", FMOpen(&r, FM_MODE_READ))) return false;
    if (!run.value("FMGetEOF", FMGetEOF(&r) == data.size())) return false;
    if (!run.ok("FMRead (all)", FMRead(&r, 0, 12000, buf))) return false;
    if (std::memcmp(buf, data.data(), 12000) != 0) run.problem("FMRead (all) read wrong bytes");
    return true;
  }();
  FMClose(&r);
  FMClose(&m);
  if (!block && (m.flags & 0xff) != 0xa5) block = static_cast<HGLOBAL>(MFHandle(&m));
  if (committed) {
    const char *bytes = block ? static_cast<const char *>(GlobalLock(block)) : nullptr;
    if (!bytes || GlobalSize(block) < committed || std::memcmp(bytes, data.data(), committed) != 0)
      run.problem("the memory block lacks bytes that FMFlush acknowledged");
    if (bytes) GlobalUnlock(block);
  }
  hostFree(run, block, "the memory file's block");
  long before = rel::fallibleCalls();
  MFUninstallSFM();
  if (rel::Run::firedSince(before, "GlobalLock"))
    run.tolerateHeld("FMUninstall that cannot lock its table leaves the entry in use");
  return done;
}

TEST_F(FaultSweep, MemoryFile) {
  rel::Scenario s;
  s.family = "memory file";
  s.reset = [] {};
  s.body = [](rel::Run &run) { return memoryBody(run, true); };
  EXPECT_GT(rel::sweep(s), 0);
}

TEST_F(FaultSweep, MemoryFileUnbuffered) {
  rel::Scenario s;
  s.family = "memory file, unbuffered";
  s.reset = [] {};
  s.body = [](rel::Run &run) { return memoryBody(run, false); };
  EXPECT_GT(rel::sweep(s), 0);
}

// ---- 5. Copy and rename ------------------------------------------------------------------
//
// Copy a 100,000-byte file (two steps of the copy buffer) with progress,
// then rename the copy onto an existing file.  Whatever fails: the source
// is untouched; a failed copy leaves no destination; a failed rename
// leaves both files as they were.

VMDWord QELVMCALLBACK countProgress(VMDWord user, VMDWord, VMDWord) {
  ++*reinterpret_cast<int *>(user);
  return 1;
}

bool copyBody(rel::Run &run, const std::string &dir) {
  const std::string src = dir + "\\src.dat", dst = dir + "\\dst.dat", old = dir + "\\old.dat";
  const std::string data = words(100000, 11);
  FileSpec a, b, c;
  for (FileSpec *f : {&a, &b, &c}) std::memset(f, 0xa5, sizeof *f);
  FMWInitFS(&a, src.c_str(), 0);
  FMWInitFS(&b, dst.c_str(), 0);
  FMWInitFS(&c, old.c_str(), 0);
  int calls = 0;
  long before = rel::fallibleCalls();
  VMError st = FMCopyEx(&a, &b, countProgress, reinterpret_cast<VMDWord>(&calls));
  if (FaultSweep::readFile(src) != data) run.problem("the copy changed its source");
  if (st == VME_OK && FaultSweep::readFile(dst) != data) run.problem("the copy's bytes differ");
  // A destination that could not be opened is left as the open left it:
  // created (emptied) or not at all; never with part of the copy, unless
  // the platform refused to delete it.
  if (st != VME_OK && !FaultSweep::readFile(dst).empty() && FaultSweep::exists(dst) &&
      !rel::Run::firedSince(before, "DeleteFileA"))
    run.problem("a failed copy left (part of) its destination");
  if (!run.ok("FMCopyEx", st)) return false;
  st = FMRename(&b, &c);
  std::string atOld = FaultSweep::readFile(old), atDst = FaultSweep::readFile(dst);
  if (st == VME_OK && (atOld != data || FaultSweep::exists(dst)))
    run.problem("the rename did not move the file onto the existing one");
  if (st != VME_OK && (atOld != "old" || atDst != data))
    run.problem("a failed rename did not leave both files as they were");
  return run.ok("FMRename", st);
}

TEST_F(FaultSweep, CopyAndRename) {
  const std::string dir = this->dir();
  rel::Scenario s;
  s.family = "copy and rename";
  s.reset = [dir] {
    FaultSweep::writeFile(dir + "\\src.dat", words(100000, 11));
    FaultSweep::writeFile(dir + "\\old.dat", "old");
    DeleteFileA((dir + "\\dst.dat").c_str());
  };
  s.body = [dir](rel::Run &run) { return copyBody(run, dir); };
  EXPECT_GT(rel::sweep(s), 0);
}

// ---- 6. LZW ----------------------------------------------------------------------------------
//
// Compress two strips on one state, then expand both on one pair of blocks
// and compare.  The chunk and output blocks are the host's own.

bool lzwBody(rel::Run &run) {
  const std::string strips[2] = {words(23309, 5), words(777, 9)};
  std::string streams[2];
  LzwCmState *state = nullptr;
  VMHandle out = nullptr;
  if (!run.ok("LzwCmOpen", LzwCmOpen(&state, 23309, &out))) return false;
  bool packed = [&] {
    for (int i = 0; i < 2; ++i) {
      VMDWord len = 0;
      if (!run.ok("LzwCmStrip", LzwCmStrip(state, static_cast<VMDWord>(strips[i].size()),
                                           strips[i].data(), &len)))
        return false;
      const char *p = static_cast<const char *>(GlobalLock(out));
      streams[i].assign(p, len);
      GlobalUnlock(out);
    }
    return true;
  }();
  if (!run.ok("LzwCmClose", LzwCmClose(state)) || !packed) return false;

  VMHandle dict = nullptr, codes = nullptr;
  if (!run.ok("LzwDeOpen", LzwDeOpen(32768, &dict, &codes))) return false;
  HGLOBAL chunk = GlobalAlloc(GMEM_MOVEABLE, 32770), output = GlobalAlloc(GMEM_MOVEABLE, 23309);
  bool expanded = [&] {
    for (int i = 0; i < 2; ++i) {
      std::memcpy(GlobalLock(chunk), streams[i].data(), streams[i].size());
      GlobalUnlock(chunk);
      std::memset(GlobalLock(output), 0xa5, 23309);
      GlobalUnlock(output);
      if (!run.ok("LzwDeChunk", LzwDeChunk(chunk, static_cast<VMDWord>(streams[i].size()), codes,
                                           dict, 23309, output)))
        return false;
      if (std::memcmp(GlobalLock(output), strips[i].data(), strips[i].size()) != 0)
        run.problem("LzwDeChunk did not give back the strip");
      GlobalUnlock(output);
    }
    return true;
  }();
  GlobalFree(chunk);
  GlobalFree(output);
  return run.ok("LzwDeClose", LzwDeClose(dict, codes)) && expanded;
}

TEST_F(FaultSweep, Lzw) {
  rel::Scenario s;
  s.family = "LZW";
  s.reset = [] {};
  s.body = lzwBody;
  EXPECT_GT(rel::sweep(s), 0);
}

// ---- 7. Language
// ---------------------------------------------------------------------------------
//
// Set the language directory, take a status text, translate text and a
// file name, end translation and release the modules (the host's part of
// the order of use).

std::string languageDir() { return qelvm::test::programDir() + "lang\\en"; }

bool languageBody(rel::Run &run, const std::string &langDir, const std::string &dir) {
  if (!run.ok("VMSetDLLLanguage", VMSetDLLLanguage(langDir.c_str()))) return false;
  bool done = [&] {
    char text[200];
    std::memset(text, 0xa5, sizeof text);
    if (!run.value("VMErrorStr",
                   VMErrorStr(static_cast<VMShort>(VME_NOMEM), text, sizeof text) == 1))
      return false;
    FileSpec tmpl;
    std::memset(&tmpl, 0xa5, sizeof tmpl);
    FMWInitFS(&tmpl, (dir + "\\any").c_str(), 0);
    if (!run.ok("StartTranslation", StartTranslation(&tmpl))) return false;
    // Mac OS Roman 0x8E is e with acute: 0xE9 in Windows-1252.
    const char mac[] = "caf\x8e";
    char win[4];
    if (!run.ok("TransText", TransText(mac, win, 4))) return false;
    if (std::memcmp(win, "caf\xe9", 4) != 0) run.problem("TransText translated wrongly");
    FileSpec f;
    std::memset(&f, 0xa5, sizeof f);
    FMWInitFS(&f, "", 0);
    std::strcpy(f.name, "caf\x8e.txt");
    if (!run.ok("TransFileSpec", TransFileSpec(&f))) return false;
    if (std::string(f.name) != dir + "\\caf\xe9.txt") run.problem("TransFileSpec's name is wrong");
    return true;
  }();
  EndTranslation();
  VMSetDLLLanguage(nullptr);
  return done;
}

TEST_F(FaultSweep, Language) {
  const std::string langDir = languageDir(), dir = this->dir();
  rel::Scenario s;
  s.family = "language";
  s.reset = [] {};
  s.body = [langDir, dir](rel::Run &run) { return languageBody(run, langDir, dir); };
  EXPECT_GT(rel::sweep(s), 0);
}

}  // namespace
