// Hostile input at the exports: every export that takes a string, a
// FileSpec or a length from the host, given the extremes (names of 0, 31,
// 32, 259, 260 and 10,000 characters, a FileSpec name with no zero in its
// 260 bytes, counts of 0 and 65,535, null pointers where a result is
// defined, identifiers of nothing installed).  Each gets its defined result,
// and nothing outside the record or buffer it was given changes: every
// record and buffer is a guarded block of exactly its size (guard.h), so a
// write beside it shows in its canaries and a read or write that runs on
// reaches an inaccessible page.
//
//   1. Fixtures and helpers, and the guards themselves
//   2. Path and name strings
//   3. FileSpec names, terminated and not
//   4. Counts of 0 and 65,535
//   5. Null pointers
//   6. Unknown identifiers
//   7. Language modules that lie about their lengths
#include <cstring>

#include <initializer_list>
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "lang/langtest.h"
#include "qelvm32.h"
#include "reliability/guard.h"
#include "support/run.h"

namespace {

using rel::Guarded;

// ---- 1. Fixtures and helpers ----------------------------------------------------------

const std::size_t kLengths[] = {0, 31, 32, 259, 260, 10000};

// Every guard intact, no guard page reached.
void guardsOk(std::initializer_list<const Guarded *> guards, const std::string &what) {
  for (const Guarded *g : guards) EXPECT_TRUE(g->intact()) << what << ": " << g->damage();
  EXPECT_EQ(rel::violations(), "") << what;
}

// A string of exactly n characters in a guarded block of n + 1 bytes: an
// absolute path "C:\aaa...a.e" when long enough, with an extension.
struct GuardedString {
  explicit GuardedString(std::size_t n, const char *label = "the path") : g(n + 1, 0, label) {
    std::string s = n >= 5 ? "C:\\" + std::string(n - 5, 'a') + ".e" : std::string(n, 'a');
    std::memcpy(g.data(), s.c_str(), n + 1);
  }
  char *c_str() { return g.data(); }
  Guarded g;
};

std::string languageDir() { return qelvm::test::programDir() + "lang\\en"; }

// Files in the temporary directory whose names begin with `prefix`, as a
// temporary file made for a tag of those bytes is named.
int tempFilesNamed(const char *prefix) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((std::string(temp) + prefix + "*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int n = 1;
  while (FindNextFileA(find, &entry)) ++n;
  FindClose(find);
  return n;
}

class Hostile : public qelvm::test::Scratch {};

// The guards themselves: a byte written beside a block shows, a string
// read that runs on is caught at the page, and the call still finishes.
TEST_F(Hostile, GuardsCatchOverrunsAndRunOns) {
  {
    Guarded g(10, 'x', "ten bytes");
    g.data()[10] = 0;
    EXPECT_FALSE(g.intact());
  }
  {
    Guarded g(10, 'x', "ten bytes");
    g.data()[-1] = 0;
    EXPECT_FALSE(g.intact());
  }
  {
    Guarded g(10, 'x', "ten bytes");
    EXPECT_GE(vstrlen(g.data()), 10u + 32u);  // runs through the canaries to the page
    EXPECT_NE(rel::violations(), "");
    EXPECT_FALSE(g.intact());
  }
  EXPECT_EQ(rel::violations(), "");
}

// ---- 2. Path and name strings -----------------------------------------------------------

TEST_F(Hostile, PathStrings) {
  for (std::size_t n : kLengths) {
    const std::string what = "a path of " + std::to_string(n) + " characters";
    SCOPED_TRACE(what);
    GuardedString p(n);

    Guarded spec(sizeof(FileSpec), 0xa5, "the FileSpec");
    FMWInitFS(spec.as<FileSpec>(), p.c_str(), 0x12345678);  // temporary names "xV4..."
    const FileSpec &s = *spec.as<FileSpec>();
    EXPECT_EQ(s.fsId, 0);
    EXPECT_EQ(s.tag, 0x12345678u);
    EXPECT_EQ((s.flags & FSF_TEMP) != 0, n == 0);
    if (n <= 259) {
      EXPECT_STREQ(s.name, p.c_str());
    } else {
      // A full form that does not fit fills the name with '|' and leaves
      // no zero in it: the record names no file, and no later open, create
      // or copy makes a temporary file of it.
      EXPECT_EQ(std::memchr(s.name, 0, sizeof s.name), nullptr);
      EXPECT_EQ(s.name[0], '|');
      FileSpec *f = spec.as<FileSpec>();
      EXPECT_EQ(FMOpenCreate(f), VME_CREATE);
      EXPECT_EQ(FMOpen(f, FM_MODE_WRITE), VME_OPEN);
      writeFile(path("src.dat"), "data");
      FileSpec src = nativeSpec(path("src.dat"));
      EXPECT_EQ(FMCopy(&src, f), VME_CREATE);
      EXPECT_EQ(FMISetTime(f, 0x21000000), VME_OPEN);
      VMError st = VME_OK;
      EXPECT_EQ(FMFileExists(f, &st), 0);
      EXPECT_EQ(st, VME_FAILED);
      EXPECT_EQ(tempFilesNamed("xV4"), 0);
    }

    const char *name = FMLocateName(p.c_str());
    EXPECT_EQ(name, p.c_str() + (n >= 5 ? 3 : 0));
    const char *ext = FMLocateExt(p.c_str());
    EXPECT_EQ(ext, n >= 5 ? p.c_str() + n - 1 : nullptr);
    EXPECT_EQ(FMFileHasExt(p.c_str(), "E"), n >= 5 ? 1 : 0);

    Guarded dir(258, 0xa5, "FMExtractDirectory's output");
    EXPECT_EQ(FMExtractDirectory(p.c_str(), dir.data()), dir.data());
    EXPECT_STREQ(dir.data(), n >= 5 ? "C:\\" : "");

    for (VMWord size : {0, 3, 4, 260}) {
      Guarded root(size, 0xa5, "FMGetRootPathName's output");
      FMGetRootPathName(p.c_str(), root.data(), size);
      if (size >= 4) {
        EXPECT_STREQ(root.data(), n >= 5 ? "C:\\" : "") << size;
      }
      if (size < 4 && size) {
        EXPECT_EQ(static_cast<unsigned char>(root.data()[0]), 0xa5) << size;
      }
      guardsOk({&root}, what + ", root size " + std::to_string(size));
    }

    // Language directories and module names: none of these exists, a
    // directory over 246 characters is refused with ERROR_PATH_NOT_FOUND,
    // a module name over 255 with a null handle.  The empty directory equals the (empty) current
    // one.
    VMError st = VMSetDLLLanguage(p.c_str());
    if (n == 0) {
      EXPECT_EQ(st, VME_OK);
    } else {
      EXPECT_TRUE(st == ERROR_FILE_NOT_FOUND || st == ERROR_PATH_NOT_FOUND) << st;
    }
    EXPECT_EQ(VMGetDLLResHdl(p.c_str()), nullptr);
    EXPECT_EQ(VMFreeDLLResHdl(p.c_str()), ERROR_FILE_NOT_FOUND);
    Guarded lang(260, 0xa5, "VMBuildLangPath's output");
    EXPECT_EQ(VMBuildLangPath(p.c_str(), p.c_str(), lang.data(), 260), ERROR_PATH_NOT_FOUND);
    EXPECT_STREQ(lang.data(), "");
    EXPECT_EQ(vrGetResource(nullptr, MAKEINTRESOURCEA(10), p.c_str()), 0);

    // Primitives and the formatter over the whole string.
    EXPECT_EQ(vstrlen(p.c_str()), n);
    Guarded copy(n + 1, 0xa5, "vstrcpy's destination");
    EXPECT_EQ(vstrcpy(copy.data(), p.c_str()), copy.data());
    EXPECT_EQ(std::memcmp(copy.data(), p.c_str(), n + 1), 0);
    Guarded both(2 * n + 1, 0xa5, "vstrcat's destination");
    std::memcpy(both.data(), p.c_str(), n + 1);
    vstrcat(both.data(), p.c_str());
    EXPECT_EQ(vstrlen(both.data()), 2 * n);
    EXPECT_EQ(vstrcmp(p.c_str(), copy.data()), 0);
    EXPECT_EQ(vstrcmpi(p.c_str(), copy.data()), 0);
    EXPECT_EQ(vstrncmp(p.c_str(), copy.data(), 65535), 0);
    EXPECT_EQ(vstrncmpi(p.c_str(), copy.data(), 65535), 0);
    Guarded text(n + 1, 0xa5, "lsprintf's output");
    EXPECT_EQ(lsprintf(text.data(), p.c_str()), static_cast<VMLong>(n));
    EXPECT_EQ(std::memcmp(text.data(), p.c_str(), n + 1), 0);

    Guarded geometry(16, 0xa5, "FMGetDiskFreeSpace's values");
    VMDWord *g4 = geometry.as<VMDWord>();
    EXPECT_EQ(FMGetDiskFreeSpace(p.c_str(), g4, g4 + 1, g4 + 2, g4 + 3), n >= 5 ? 1 : 0);
    guardsOk({&p.g, &spec, &dir, &lang, &copy, &both, &text, &geometry}, what);
  }
}

// Names given to FMCreateSpec: kept whole up to 31 characters (259 for
// FS_STORAGE), never written past their room; a longer one is refused
// (0xFFFF) and leaves the record naming no file system, so that no later
// open or copy reaches a file through it.
VMError QELVMCALLBACK acceptSpec(FileSpec *, const void *) { return VME_OK; }

TEST_F(Hostile, CreateSpecNames) {
  VMShort mem = -1, storage = FS_STORAGE;
  ASSERT_EQ(MFInstallSFM(&mem), VME_OK);
  SFMProcs procs = {};
  procs.createSpec = acceptSpec;
  ASSERT_EQ(FMInstall(&procs, &storage), VME_OK);
  for (std::size_t n : kLengths) {
    const std::string what = "a name of " + std::to_string(n) + " characters";
    SCOPED_TRACE(what);
    GuardedString name(n, "the name");
    for (VMShort id : {mem, storage}) {
      Guarded spec(sizeof(FileSpec), 0xa5, "the FileSpec");
      FileSpec *s = spec.as<FileSpec>();
      std::size_t room = id == FS_STORAGE ? 259 : 31;
      if (n <= room) {
        EXPECT_EQ(FMCreateSpec(s, id, 7, name.c_str(), 0), VME_OK);
        EXPECT_EQ(std::strlen(s->name), n);
        EXPECT_EQ(std::memcmp(s->name, name.c_str(), n), 0);
        EXPECT_EQ((s->flags & FSF_TEMP) != 0, n == 0);
      } else {
        EXPECT_EQ(FMCreateSpec(s, id, 7, name.c_str(), 0), VME_FAILED);
        EXPECT_EQ(s->fsId, -1);
        EXPECT_EQ(s->name[0], 0);
        EXPECT_EQ(s->flags, 0);
        EXPECT_EQ(FMOpenCreate(s), VME_BADFS);
        EXPECT_EQ(FMOpen(s, FM_MODE_READ), VME_BADFS);
        writeFile(path("src.dat"), "data");
        FileSpec src = nativeSpec(path("src.dat"));
        EXPECT_EQ(FMCopy(&src, s), VME_BADFS);
      }
      // What lies beyond the name's room is the file system's: FS_STORAGE's
      // osHandle and the rest stay as they were.
      if (id == FS_STORAGE) {
        EXPECT_EQ(s->osHandle, 0xa5a5a5a5u);
      }
      guardsOk({&spec, &name.g}, what);
    }
  }
  FMUninstall(FS_STORAGE);
  MFUninstallSFM();
}

// ---- 3. FileSpec names ----------------------------------------------------------------------
//
// Native FileSpecs whose name is 0, 31, 32 or 259 characters (none
// names an existing file), or fills all 260 bytes with no zero.  With no
// zero, the name is followed inside the record by bytes that are not zero
// either (osHandle and the reserved bytes, for the calls that never look at
// osHandle on a closed file): a string read past the field runs on into
// the guard page.

struct NamedSpec {
  NamedSpec(int n, bool openTail, char c = 'a') : g(sizeof(FileSpec), 0xa5, "the FileSpec") {
    FileSpec *s = spec();
    std::memset(s, 0, sizeof *s);
    if (n < 0) {
      std::memset(s->name, c, sizeof s->name);  // no zero in the field
      if (openTail) std::memset(&s->osHandle, 'b', 16);
    } else {
      std::memset(s->name, c, static_cast<std::size_t>(n));
    }
  }
  FileSpec *spec() { return g.as<FileSpec>(); }
  Guarded g;
};

TEST_F(Hostile, FileSpecNames) {
  for (int n : {0, 31, 32, 259, -1}) {
    const bool unterminated = n < 0;
    const std::string what =
        unterminated ? "a name with no zero" : "a name of " + std::to_string(n) + " characters";
    SCOPED_TRACE(what);
    // Calls that never read osHandle of a closed native file.
    {
      NamedSpec a(n, true), b(n, true);
      Guarded status(2, 0xa5, "FMFileExists's status");
      EXPECT_EQ(FMFileExists(a.spec(), status.as<VMError>()), 0);
      VMError st = *status.as<VMError>();
      if (unterminated) {
        EXPECT_EQ(st, VME_FAILED);
      } else if (n == 0) {
        EXPECT_EQ(st, ERROR_FILE_NOT_FOUND);
      } else {
        EXPECT_TRUE(st == ERROR_FILE_NOT_FOUND || st == ERROR_PATH_NOT_FOUND || st == VME_FAILED)
            << st;
      }

      Guarded out(sizeof(VMHandle), 0xa5, "FMFullName's handle");
      EXPECT_EQ(FMFullName(a.spec(), 0, out.as<VMHandle>()), VME_OK);
      HGLOBAL h = static_cast<HGLOBAL>(*out.as<VMHandle>());
      ASSERT_NE(h, nullptr);
      const char *full = static_cast<const char *>(GlobalLock(h));
      EXPECT_EQ(std::string(full),
                std::string(unterminated ? 260 : static_cast<std::size_t>(n), 'a'));
      GlobalUnlock(h);
      GlobalFree(h);

      Guarded old(sizeof(OldFileSpec), 0xa5, "the OldFileSpec");
      FMNewToOld(a.spec(), old.as<OldFileSpec>());
      std::size_t kept = unterminated ? 127 : (n < 127 ? static_cast<std::size_t>(n) : 127);
      EXPECT_EQ(std::string(old.as<OldFileSpec>()->path), std::string(kept, 'a'));

      Guarded stamp(4, 0xa5, "FMTime's stamp");
      st = FMTime(a.spec(), stamp.as<DosDateTime>());
      EXPECT_NE(st, VME_OK);
      EXPECT_EQ(*stamp.as<DosDateTime>(), 0u);
      if (unterminated) {
        EXPECT_EQ(st, VME_FAILED);
      }

      EXPECT_EQ(FMGetPhysSize(a.spec()), 0u);
      EXPECT_EQ(FMSameFile(a.spec(), b.spec()), (n == 31 || n == 32) ? 1 : 0);
      EXPECT_EQ(MFHandle(a.spec()), nullptr);
      EXPECT_EQ(CFFormat(a.spec()), 0);
      EXPECT_EQ(FMOpen(a.spec(), FM_MODE_READ), VME_OPEN);
      if (unterminated) {
        a.spec()->flags |= FSF_TEMP;
        EXPECT_EQ(FMCreateTempName(a.spec()), VME_TEMP);
      }
      guardsOk({&a.g, &b.g, &status, &out, &old, &stamp}, what);
    }
    // Calls that may use osHandle: it is 0, as on any closed file.
    {
      NamedSpec a(n, false), to(31, false, 'b');
      const std::string kept = path(std::string(31, 'b'));
      writeFile(kept, "kept");
      FMDelete(a.spec());  // names no existing file
      // A failed rename leaves the file at the new name as it was.
      EXPECT_NE(FMRename(a.spec(), to.spec()), VME_OK);
      EXPECT_EQ(readFile(kept), "kept");
      DeleteFileA(kept.c_str());
      EXPECT_EQ(FMISetTime(a.spec(), 0x21000000), VME_OPEN);
      FileSpec dst = nativeSpec(path("dst.dat"));
      EXPECT_EQ(FMCopy(a.spec(), &dst), VME_NOSOURCE);
      EXPECT_FALSE(exists(path("dst.dat")));
      // Creation: short names make files (an empty one a temporary file);
      // 259 characters are too many for one name, and a name with no zero
      // names no file at all.
      VMError st = FMOpenCreate(a.spec());
      EXPECT_EQ(st, n >= 0 && n <= 32 ? VME_OK : VME_CREATE) << st;
      if (st == VME_OK) {
        FMClose(a.spec());
        DeleteFileA(a.spec()->name);
      }
      guardsOk({&a.g, &to.g}, what);
    }
  }
}

// Translation of a FileSpec name: the translated name is cut to 31
// characters and placed in the template's directory, never past `name`;
// the template is read as a whole record and no further.
TEST_F(Hostile, TranslatedNames) {
  ASSERT_EQ(VMSetDLLLanguage(languageDir().c_str()), VME_OK);
  for (int n : {0, 31, 32, 259, -1}) {
    const std::string what =
        n < 0 ? "a name with no zero" : "a name of " + std::to_string(n) + " characters";
    SCOPED_TRACE(what);
    NamedSpec tmpl(n, true), spec(n, true);
    ASSERT_EQ(StartTranslation(tmpl.spec()), VME_OK);
    EXPECT_EQ(TransFileSpec(spec.spec()), VME_OK);
    const FileSpec *s = spec.spec();
    ASSERT_NE(std::memchr(s->name, 0, sizeof s->name), nullptr);
    EXPECT_EQ(s->fsId, 0);
    EXPECT_EQ(s->osHandle, 0u);
    EndTranslation();
    NamedSpec again(n, true);
    EXPECT_EQ(FMTransFSpec(tmpl.spec(), again.spec()), VME_NOTRANS);
    guardsOk({&tmpl.g, &spec.g, &again.g}, what);
  }
  VMSetDLLLanguage(nullptr);
}

// ---- 4. Counts of 0 and 65,535 --------------------------------------------------------------

TEST_F(Hostile, Counts) {
  ASSERT_EQ(VMSetDLLLanguage(languageDir().c_str()), VME_OK);
  for (VMWord count : {0, 65535}) {
    const std::string what = "a count of " + std::to_string(count);
    SCOPED_TRACE(what);
    Guarded src(count, 0x3c, "the source"), dst(count, 0xa5, "the destination");
    EXPECT_EQ(swapb(src.data(), dst.data(), count), VME_OK);
    EXPECT_EQ(swapw(src.data(), dst.data(), count), VME_OK);
    EXPECT_EQ(vmemset(dst.data(), 0x11, count), dst.data());
    EXPECT_EQ(vmemcpy(dst.data(), src.data(), count), dst.data());
    EXPECT_EQ(vmemcmp(dst.data(), src.data(), count), 0);
    Guarded words(2u * count, 0xa5, "vwordset's destination");
    EXPECT_EQ(vwordset(words.data(), 0x1234, count), words.data());
    Guarded padded(count, 0xa5, "vstrncpy's destination");
    EXPECT_EQ(vstrncpy(padded.data(), "abc", count), padded.data());
    if (count) {
      EXPECT_EQ(std::memcmp(padded.data(), "abc\0\0", 5), 0);
    }
    if (count) {
      EXPECT_EQ(padded.data()[count - 1], 0);
    }
    EXPECT_EQ(vstrncmp("abc", "abd", count), count ? -1 : 0);
    EXPECT_EQ(vstrncmpi("ABC", "abd", count), count ? -1 : 0);

    ASSERT_EQ(StartTranslation(nullptr), VME_OK);
    EXPECT_EQ(TransText(src.data(), dst.data(), count), VME_OK);
    EndTranslation();

    // Output buffers of exactly `count` bytes.
    Guarded text(count, 0xa5, "the text buffer");
    EXPECT_EQ(VMErrorStr(static_cast<VMShort>(VME_NOMEM), text.data(), count), count ? 1 : 0);
    if (!count) {
      EXPECT_EQ(rel::violations(), "");
    }
    HMODULE module = static_cast<HMODULE>(VMGetDLLResHdl(QELVM_LANG_MODULE));
    VMWord got = vrLoadString(module, nullptr, VME_NOMEM, text.data(), count);
    EXPECT_EQ(got == 0, count == 0);
    DosDateTime when = (27u << 25) | (6u << 21) | (15u << 16) | (12u << 11);
    EXPECT_EQ(FormatDateTime(&when, text.data(), count), VME_OK);
    EXPECT_EQ(VMBuildLangPath("NoSuchValue", "NoSuchValue", text.data(), count),
              ERROR_PATH_NOT_FOUND);
    FMGetRootPathName("\\\\server\\share\\x", text.data(), count);

    // Transfers through a memory file.
    VMShort id = -1;
    ASSERT_EQ(MFInstallSFM(&id), VME_OK);
    FileSpec m;
    std::memset(&m, 0xa5, sizeof m);
    ASSERT_EQ(FMCreateSpec(&m, id, 0, "m", 0), VME_OK);
    ASSERT_EQ(FMOpenCreate(&m), VME_OK);
    EXPECT_EQ(FMWrite(&m, 0, count, src.data()), VME_OK);
    EXPECT_EQ(FMRead(&m, 0, count, dst.data()), VME_OK);
    EXPECT_EQ(FMRead(&m, 1, count, dst.data()), VME_EOF);
    EXPECT_EQ(FMSeek(&m, 0), VME_OK);
    EXPECT_EQ(FMSeqWrite(&m, count, src.data(), nullptr), VME_OK);
    EXPECT_EQ(FMSeek(&m, 0), VME_OK);
    EXPECT_EQ(FMSeqRead(&m, count, dst.data(), nullptr), count ? 0 : VME_EOF);
    FMBufReqParms req = {count, 16, count, 0};  // readCount capped
    EXPECT_EQ(FMBufRequestBuffering(&m, &req), VME_OK);
    EXPECT_EQ(FMRead(&m, 0, count, dst.data()), VME_OK);
    FMDelete(&m);
    MFUninstallSFM();
    guardsOk({&src, &dst, &words, &padded, &text}, what);
  }
  VMSetDLLLanguage(nullptr);

  // Fixed blocks: 65,531 bytes is the most.
  EXPECT_NE(MMGlobalFixAlloc(0), nullptr);
  void *p = MMGlobalFixAlloc(65531);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0x77, 65531);
  EXPECT_EQ(MMGlobalFixAlloc(65535), nullptr);
  EXPECT_EQ(MMGlobalFixReAlloc(p, 65535), nullptr);
  EXPECT_EQ(static_cast<unsigned char *>(p)[65530], 0x77);
  MMGlobalFixFree(p);

  // Formatter: a field of 65,535 characters fills a buffer of 65,536.
  Guarded wide(65536, 0xa5, "lsprintf's output");
  EXPECT_EQ(lsprintf(wide.data(), "%65535d", 7), 65535);
  EXPECT_EQ(wide.data()[65534], '7');
  guardsOk({&wide}, "a field of 65,535");
}

// The codec at its length extremes.
TEST_F(Hostile, CodecLengths) {
  LzwCmState *state = nullptr;
  VMHandle out = nullptr;
  ASSERT_EQ(LzwCmOpen(&state, 100, &out), VME_OK);
  VMDWord len = 0xa5a5a5a5;
  EXPECT_EQ(LzwCmStrip(state, 0, "", &len), VME_OK);
  EXPECT_EQ(len, 3u);
  Guarded big(101, 0, "the strip");
  len = 0xa5a5a5a5;
  EXPECT_EQ(LzwCmStrip(state, 101, big.data(), &len), VME_LZWLIMIT);
  EXPECT_EQ(len, 0xa5a5a5a5u);
  LzwCmClose(state);
  EXPECT_EQ(LzwCmOpen(&state, 23310, &out), VME_LZWLIMIT);

  VMHandle dict = nullptr, codes = nullptr;
  ASSERT_EQ(LzwDeOpen(65535, &dict, &codes), VME_OK);
  HGLOBAL chunk = GlobalAlloc(GMEM_MOVEABLE, 65536), output = GlobalAlloc(GMEM_MOVEABLE, 16);
  std::memset(GlobalLock(chunk), 0xa5, 65536);
  GlobalUnlock(chunk);
  VMError st = LzwDeChunk(chunk, 65535, codes, dict, 16, output);
  EXPECT_TRUE(st == VME_LZWHEADER || st == VME_LZWDATA) << st;
  EXPECT_NE(LzwDeChunk(chunk, 0, codes, dict, 16, output), VME_OK);
  std::memcpy(GlobalLock(chunk), "\x80\x40\x40", 3);  // clear, end: nothing
  GlobalUnlock(chunk);
  EXPECT_EQ(LzwDeChunk(chunk, 3, codes, dict, 0, output), VME_OK);
  GlobalFree(chunk);
  GlobalFree(output);
  LzwDeClose(dict, codes);
}

// ---- 5. Null pointers where a result is defined ---------------------------------------------

TEST_F(Hostile, NullPointers) {
  VMWord done = 0;
  char buf[8];
  DosDateTime when = 0;
  VMError st = 0xa5a5;
  struct {
    const char *what;
    VMDWord got, want;
  } cases[] = {
      {"FMInstall(null table)", FMInstall(nullptr, nullptr), VME_NOSPEC},
      {"FMCreateSpec(null)", FMCreateSpec(nullptr, 1, 0, "x"), VME_NOSPEC},
      {"FMOpen(null)", FMOpen(nullptr, 0), VME_NOSPEC},
      {"FMOpenCreate(null)", FMOpenCreate(nullptr), VME_NOSPEC},
      {"FMCheckAccess(null)", FMCheckAccess(nullptr), VME_NOSPEC},
      {"FMRead(null)", FMRead(nullptr, 0, 8, buf), VME_NOSPEC},
      {"FMWrite(null)", FMWrite(nullptr, 0, 8, buf), VME_NOSPEC},
      {"FMSeqRead(null)", FMSeqRead(nullptr, 8, buf, &done), VME_NOSPEC},
      {"FMSeqWrite(null)", FMSeqWrite(nullptr, 8, buf, &done), VME_NOSPEC},
      {"FMSeek(null)", FMSeek(nullptr, 0), VME_NOSPEC},
      {"FMSetEOF(null)", FMSetEOF(nullptr, 0), VME_NOSPEC},
      {"FMFlush(null)", FMFlush(nullptr), VME_NOSPEC},
      {"FMTell(null)", FMTell(nullptr), 0},
      {"FMGetEOF(null)", FMGetEOF(nullptr), 0},
      {"FMTime(null)", FMTime(nullptr, &when), VME_NOSPEC},
      {"FMFullName(null)", FMFullName(nullptr, 0, nullptr), VME_NOSPEC},
      {"FMCopy(null)", FMCopy(nullptr, nullptr), VME_NOSPEC},
      {"FMRename(null)", FMRename(nullptr, nullptr), VME_NOSPEC},
      {"FMISetTime(null)", FMISetTime(nullptr, 1), VME_NOSPEC},
      {"FMCreateTempName(null)", FMCreateTempName(nullptr), VME_NOSPEC},
      {"FMFileExists(null)", static_cast<VMDWord>(FMFileExists(nullptr, &st)), 0},
      {"FMFileExists(null)'s status", st, VME_NOSPEC},
      {"FMSameFile(null)", static_cast<VMDWord>(FMSameFile(nullptr, nullptr)), 0},
      {"FMGetPhysSize(null)", FMGetPhysSize(nullptr), 0},
      {"FMLocateName(null)", FMLocateName(nullptr) == nullptr, 1},
      {"FMLocateExt(null)", FMLocateExt(nullptr) == nullptr, 1},
      {"FMFileHasExt(path, null)", static_cast<VMDWord>(FMFileHasExt("a.b", nullptr)), 0},
      {"MMResizeHandle(null)", MMResizeHandle(nullptr, 10), VME_NORESIZE},
      {"VMErrorStr(null)", static_cast<VMDWord>(VMErrorStr(5, nullptr, 10)), 0},
      {"VMBuildLangPath(null)", VMBuildLangPath(nullptr, nullptr, nullptr, 10),
       ERROR_PATH_NOT_FOUND},
      {"VMGetDLLResHdl(null)", VMGetDLLResHdl(nullptr) == nullptr, 1},
      {"vrLoadString(null buffer)", vrLoadString(nullptr, nullptr, 1, nullptr, 10), 0},
      // Without a translation table that is the answer, null or not.
      {"FMTransFSpec(null, null)", FMTransFSpec(nullptr, nullptr), VME_NOTRANS},
      {"FormatDateTime(null)", FormatDateTime(nullptr, nullptr, 10), VME_OK},
      {"StartTranslation(null)",
       [] {
         VMError r = StartTranslation(nullptr);
         return r == VME_OK || r == VME_FAILED;
       }(),
       1},
      {"EndTranslation", EndTranslation(), VME_OK},
      {"VMSetDLLLanguage(null)", VMSetDLLLanguage(nullptr), VME_OK},
  };
  for (const auto &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // Calls with nothing to report take null and do nothing.
  FMClose(nullptr);
  FMSysTime(nullptr);
  FMWInitFS(nullptr, "x", 0);
  FMNewToOld(nullptr, nullptr);
  FileSpec5to6(nullptr, nullptr);
  FMDelete(nullptr);
  Guarded out(258, 0xa5, "FMExtractDirectory's output");
  EXPECT_EQ(FMExtractDirectory(nullptr, out.data()), out.data());
  EXPECT_STREQ(out.data(), "");
  FMGetRootPathName(nullptr, out.data(), 258);
  EXPECT_EQ(FMExtractDirectory("C:\\x", nullptr), nullptr);
  guardsOk({&out}, "null pointers");
}

// ---- 6. Unknown identifiers ------------------------------------------------------------------

TEST_F(Hostile, UnknownIdentifiers) {
  for (VMShort id : {VMShort(0), VMShort(-1), VMShort(77), VMShort(FS_RESERVED),
                     VMShort(FS_STORAGE), VMShort(32767)}) {
    const std::string what = "file system " + std::to_string(id);
    SCOPED_TRACE(what);
    Guarded spec(sizeof(FileSpec), 0xa5, "the FileSpec");
    FileSpec *s = spec.as<FileSpec>();
    EXPECT_EQ(FMCreateSpec(s, id, 0, "x"), VME_BADFS);
    for (std::size_t i = 0; i < sizeof *s; ++i)
      ASSERT_EQ(static_cast<unsigned char>(spec.data()[i]), 0xa5) << "byte " << i;
    if (id == 0) continue;  // 0 is the native file system, no identifier of one installed
    std::memset(s, 0, sizeof *s);
    s->fsId = id;
    char buf[4];
    EXPECT_EQ(FMOpen(s, 0), VME_BADFS);
    EXPECT_EQ(FMOpenCreate(s), VME_BADFS);
    EXPECT_EQ(FMRead(s, 0, 4, buf), VME_BADFS);
    EXPECT_EQ(FMWrite(s, 0, 4, buf), VME_BADFS);
    EXPECT_EQ(FMSetEOF(s, 4), VME_BADFS);
    EXPECT_EQ(FMFlush(s), VME_BADFS);
    EXPECT_EQ(FMGetEOF(s), 0u);
    EXPECT_EQ(FMSameFile(s, s), 0);
    EXPECT_EQ(FMGetPhysSize(s), 0u);
    FMBufReqParms req = {512, 0, 0, 0};
    // FS_RESERVED's buffering record is the library's own, and it allows
    // nothing until the host says otherwise: no block.
    EXPECT_EQ(FMBufRequestBuffering(s, &req), id == FS_RESERVED ? VME_NOMEM : VME_NOLOCK);
    FMBufAllowBuffering(id, 1, 1);
    FMBufSetDfltBuffering(id, &req);
    FMUninstall(id);
    FMClose(s);
    FMDelete(s);
    guardsOk({&spec}, what);
  }
  for (VMShort h : {VMShort(0), VMShort(8), VMShort(-1), VMShort(32767)}) {
    EXPECT_EQ(vrLockResource(h), nullptr) << h;
    EXPECT_EQ(vrUnlockResource(h), 0u) << h;
  }
  char text[16];
  for (int code : {0, 100, 0x3fff, 0x4200, -1, -32768}) {
    std::memset(text, 0xa5, sizeof text);
    EXPECT_EQ(VMErrorStr(static_cast<VMShort>(code), text, sizeof text), 0) << code;
    EXPECT_EQ(text[0], 0) << code;
  }
}

// ---- 7. Language modules that lie about their lengths -------------------------------
//
// A language module is outside input: whatever its string tables and its
// resources state about their lengths, the library reads only inside the
// resource and the module's mapping.  Each module below (made byte by byte,
// langtest.h) lies in one way, with the lying block or table ending the
// module's image where the module says it does not.  The entries it holds
// whole still give their texts; an entry it lies about gives none (0 and an
// empty text), through VMErrorStr, vrLoadString and vrGetShortInt alike.

using qelvm::test::counted;
using qelvm::test::emptyEntries;
using qelvm::test::RawResource;
using qelvm::test::units;
using qelvm::test::words;

constexpr unsigned kStrings = 6, kRawData = 10;
constexpr unsigned kBlock = (0x4000 >> 4) + 1;  // entries 0x4000 to 0x400F

struct TextProbe {
  VMShort code;
  VMWord size;
  const char *text;  // what is delivered; null: the entry gives nothing
};

struct ModuleCase {
  const char *what;
  std::vector<RawResource> resources;
  std::vector<TextProbe> probes;
};

// Bytes right after a short block, laid out so that a walk that runs off
// the block (two bytes into them) finds an entry there; the tail behind
// keeps them in place (the last resource ends the image).
const RawResource kBeyond = {kRawData, 1, words({0, 6}) + units("SECRET")};
const RawResource kTail = {kRawData, 2, "tail"};

const ModuleCase kModuleCases[] = {
    {"a well-formed block at the end of the image",
     {{kStrings, kBlock, counted("") + counted("first text") + emptyEntries(13) + counted("last")}},
     {{0x4001, 64, "first text"},
      {0x4001, 6, "first"},
      {0x4001, 1, ""},
      {0x400F, 64, "last"},
      {0x4000, 64, nullptr},
      {0x4002, 64, nullptr}}},
    {"a string claiming 0x7FFF characters at the end of the image",
     {{kStrings, kBlock, emptyEntries(15) + words({0x7FFF})}},
     {{0x400F, 256, nullptr}, {0x400F, 16, nullptr}, {0x400E, 16, nullptr}}},
    {"an entry shorter than its length",
     {{kStrings, kBlock, counted("ok") + words({3}) + units("ab")}, kBeyond, kTail},
     {{0x4000, 64, "ok"}, {0x4001, 64, nullptr}, {0x4001, 3, nullptr}}},
    {"a chain of entries running off the block",
     {{kStrings, kBlock, counted("ok") + words({3}) + units("ab")}, kBeyond, kTail},
     {{0x4002, 64, nullptr}, {0x4003, 64, nullptr}, {0x400F, 64, nullptr}}},
    {"a block shorter than its 16 entries",
     {{kStrings, kBlock, counted("one")}},
     {{0x4000, 64, "one"}, {0x4001, 64, nullptr}, {0x400F, 64, nullptr}}},
    {"a block of an odd size",
     {{kStrings, kBlock, counted("odd") + "x"}},
     {{0x4000, 64, "odd"}, {0x4001, 64, nullptr}}},
    {"a block whose stated size is shorter than its entries",
     {{kStrings, kBlock, counted("abc") + emptyEntries(15), 7}},
     {{0x4000, 64, nullptr}, {0x4001, 64, nullptr}}},
    {"a block whose stated size runs past the end of the image",
     {{kStrings, kBlock, emptyEntries(15) + words({0x3000}), 0x10000}},
     {{0x400F, 64, nullptr}, {0x4000, 64, nullptr}}},
};

TEST_F(Hostile, LanguageModulesThatLieAboutLengths) {
  int n = 0;
  for (const ModuleCase &c : kModuleCases) {
    SCOPED_TRACE(c.what);
    const std::string dir = path("lang" + std::to_string(n++));
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    writeFile(dir + "\\" QELVM_LANG_MODULE, qelvm::test::moduleImage(c.resources));
    ASSERT_EQ(VMSetDLLLanguage(dir.c_str()), VME_OK);
    VMModule module = VMGetDLLResHdl(QELVM_LANG_MODULE);
    ASSERT_NE(module, nullptr);
    for (const TextProbe &p : c.probes) {
      const std::string what = std::string(c.what) + ", entry " + std::to_string(p.code) +
                               " into " + std::to_string(p.size) + " bytes";
      const std::string want = p.text ? p.text : "";
      Guarded text(p.size, 0xa5, "VMErrorStr's output");
      EXPECT_EQ(VMErrorStr(p.code, text.data(), p.size), want.empty() ? 0 : 1) << what;
      EXPECT_EQ(std::string(text.data()), want) << what;
      Guarded loaded(p.size, 0xa5, "vrLoadString's output");
      EXPECT_EQ(vrLoadString(module, nullptr, static_cast<VMWord>(p.code), loaded.data(), p.size),
                want.size())
          << what;
      EXPECT_EQ(std::string(loaded.data()), want) << what;
      Guarded number(2, 0xa5, "vrGetShortInt's value");
      VMError st =
          vrGetShortInt(module, nullptr, static_cast<VMWord>(p.code), number.as<VMShort>());
      if (!p.text) {
        EXPECT_EQ(st, VME_FAILED) << what;
        EXPECT_EQ(*number.as<VMWord>(), 0xa5a5) << what;
      }
      guardsOk({&text, &loaded, &number}, what);
    }
  }
  VMSetDLLLanguage(nullptr);  // the modules' files are mapped until released
}

// Table 130 read where the module says it is: a table whose stated 256 bytes
// run past the end of the image, or that is shorter, is no table.
TEST_F(Hostile, TranslationTablesThatLieAboutTheirSize) {
  struct Case {
    const char *what;
    RawResource table;
  } cases[] = {
      {"a table whose stated size runs past the end of the image",
       {kRawData, 130, std::string(16, 'T'), 256}},
      {"a table of 255 bytes", {kRawData, 130, std::string(255, 'T')}},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = path("table" + std::to_string(n++));
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    writeFile(dir + "\\" QELVM_LANG_MODULE, qelvm::test::moduleImage({c.table}));
    ASSERT_EQ(VMSetDLLLanguage(dir.c_str()), VME_OK);
    EXPECT_EQ(StartTranslation(nullptr), VME_FAILED);
    char byte = 'a';
    EXPECT_EQ(TransText(&byte, &byte, 1), VME_NOTRANS);
    EndTranslation();
  }
  VMSetDLLLanguage(nullptr);
}

}  // namespace
