// The faults the sweeps, the soak and hostile hosts found, each pinned by a
// direct case: a failed length query is reported, not taken for a length of
// 0; the buffering layer's write-out leaves the position where the host
// left it; a file that counts as closed gives its buffering block back at
// FMClose; a platform failure that leaves no error is still a failure; a
// copy from a file system no longer installed makes no empty copy;
// directories exist as the platform writes them; a fixed block whose resize
// fails is left as it was.
#include <cstring>

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "qelvm32.h"
#include "reliability/faults.h"
#include "reliability/iat.h"
#include "reliability/sweep.h"

namespace {

class Mends : public qelvm::test::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    ASSERT_NE(rel::hookedLibrary(), nullptr);
  }
  // A native file of `bytes`, open for writing.
  FileSpec openFile(const std::string &bytes) {
    writeFile(path("f.dat"), bytes);
    FileSpec f = nativeSpec(path("f.dat"));
    EXPECT_EQ(FMOpen(&f, FM_MODE_WRITE), VME_OK);
    return f;
  }
};

// The platform's end-of-file query (the first positioning of these calls
// on an attached file) fails: the call reports the mapped error (ERROR_SEEK) and
// the file keeps its bytes.
TEST_F(Mends, FailedLengthQueryIsReported) {
  struct Case {
    const char *what;
    VMError (*call)(FileSpec *);
  } cases[] = {
      {"FMSetEOF to a greater length", [](FileSpec *f) { return FMSetEOF(f, 20); }},
      {"FMSetEOF to a smaller length", [](FileSpec *f) { return FMSetEOF(f, 3); }},
      {"FMSeek", [](FileSpec *f) { return FMSeek(f, 2); }},
      {"FMSeqRead",
       [](FileSpec *f) {
         char buf[4];
         VMWord done = 0xa5a5;
         VMError st = FMSeqRead(f, 4, buf, &done);
         return done == 0 ? st : VMError(0xdead);
       }},
  };
  for (const Case &c : cases) {
    FileSpec f = openFile("0123456789");
    rel::arm(1, "SetFilePointer");
    VMError st = c.call(&f);
    rel::disarm();
    EXPECT_EQ(st, ERROR_SEEK) << c.what;
    FMClose(&f);
    EXPECT_EQ(readFile(path("f.dat")), "0123456789") << c.what;
  }
}

TEST_F(Mends, CopyWhoseSourceLengthFailsIsNoEmptyCopy) {
  writeFile(path("src.dat"), std::string(5000, 'x'));
  FileSpec src = nativeSpec(path("src.dat")), dst = nativeSpec(path("dst.dat"));
  // Both open, so that the source's length query is the copy's first
  // positioning.
  ASSERT_EQ(FMOpen(&src, FM_MODE_READ), VME_OK);
  ASSERT_EQ(FMOpenCreate(&dst), VME_OK);
  rel::arm(1, "SetFilePointer");
  VMError st = FMCopy(&src, &dst);
  rel::disarm();
  EXPECT_EQ(st, ERROR_SEEK);
  EXPECT_FALSE(exists(path("dst.dat")));
  FMClose(&src);
}

// Pending bytes written out by a flush or a new buffering request: curPos
// stays where the host's last operation put it, for both file kinds.
TEST_F(Mends, WriteOutKeepsThePosition) {
  VMShort id = -1;
  ASSERT_EQ(MFInstallSFM(&id), VME_OK);
  for (bool memory : {false, true}) {
    FileSpec f;
    std::memset(&f, 0xa5, sizeof f);
    if (memory) {
      ASSERT_EQ(FMCreateSpec(&f, id, 0, "m", 0), VME_OK);
      ASSERT_EQ(FMOpenCreate(&f), VME_OK);
      ASSERT_EQ(FMWrite(&f, 0, 40, std::string(40, 'a').c_str()), VME_OK);  // straight through
    } else {
      f = openFile(std::string(40, 'a'));
    }
    FMBufReqParms req = {512, 0, 0, 0};
    ASSERT_EQ(FMBufRequestBuffering(&f, &req), VME_OK);
    ASSERT_EQ(FMWrite(&f, 0, 10, "bbbbbbbbbb"), VME_OK);  // pending
    ASSERT_EQ(FMSeek(&f, 30), VME_OK);
    EXPECT_EQ(FMFlush(&f), VME_OK);
    EXPECT_EQ(FMTell(&f), 30u) << (memory ? "memory" : "native");
    ASSERT_EQ(FMWrite(&f, 0, 10, "cccccccccc"), VME_OK);
    ASSERT_EQ(FMSeek(&f, 25), VME_OK);
    req.writeSize = 1024;  // another request: the run goes out first
    EXPECT_EQ(FMBufRequestBuffering(&f, &req), VME_OK);
    EXPECT_EQ(FMTell(&f), 25u) << (memory ? "memory" : "native");
    VMWord done = 0;
    EXPECT_EQ(FMSeqWrite(&f, 2, "zz", &done), VME_OK);
    char back[40];
    EXPECT_EQ(FMRead(&f, 0, 40, back), VME_OK);
    EXPECT_EQ(std::string(back, 40),
              "cccccccccc" + std::string(15, 'a') + "zz" + std::string(13, 'a'));
    FMClose(&f);
    if (memory) FMDelete(&f);
  }
  MFUninstallSFM();
}

// A detached buffered file whose handle cannot be taken back counts as
// closed; FMClose still frees its buffering block and buffers.
TEST_F(Mends, CloseFreesTheBlockOfAFileThatCountsAsClosed) {
  FileSpec f = openFile("0123456789");
  rel::beginLedger();
  FMBufReqParms req = {256, 128, 2, 0};
  ASSERT_EQ(FMBufRequestBuffering(&f, &req), VME_OK);
  f.flags |= FSF_DETACHED;
  ASSERT_EQ(FMFlush(&f), VME_OK);
  rel::arm(1, "CreateFileA");
  char buf[4];
  EXPECT_EQ(FMRead(&f, 0, 200, buf), ERROR_ACCESS_DENIED);
  rel::disarm();
  EXPECT_EQ(f.flags & FSF_OPEN, 0);
  FMClose(&f);
  EXPECT_EQ(f.bufSlot, 0);
  EXPECT_TRUE(rel::heldResources().empty()) << rel::heldResources().front();
}

// The codec's null records: a null state or out-parameter is VME_NOSPEC,
// as the file manager answers a null FileSpec, with nothing allocated and
// nothing written.
TEST_F(Mends, CodecTakesNullRecordsAsTheFileManagerDoes) {
  rel::beginLedger();
  LzwCmState *state = reinterpret_cast<LzwCmState *>(0xa5a5a5a5);
  VMHandle out = reinterpret_cast<VMHandle>(0xa5a5a5a5), dict = out, codes = out;
  EXPECT_EQ(LzwCmOpen(nullptr, 100, &out), VME_NOSPEC);
  EXPECT_EQ(LzwCmOpen(&state, 100, nullptr), VME_NOSPEC);
  EXPECT_EQ(LzwDeOpen(100, nullptr, &codes), VME_NOSPEC);
  EXPECT_EQ(LzwDeOpen(100, &dict, nullptr), VME_NOSPEC);
  EXPECT_EQ(state, reinterpret_cast<LzwCmState *>(0xa5a5a5a5));
  EXPECT_EQ(out, reinterpret_cast<VMHandle>(0xa5a5a5a5));
  EXPECT_EQ(dict, out);
  EXPECT_EQ(codes, out);
  EXPECT_TRUE(rel::heldResources().empty()) << rel::heldResources().front();

  VMDWord length = 0xa5a5a5a5;
  EXPECT_EQ(LzwCmStrip(nullptr, 3, "abc", &length), VME_NOSPEC);
  ASSERT_EQ(LzwCmOpen(&state, 100, &out), VME_OK);
  std::memset(GlobalLock(out), 0x5a, 10);
  GlobalUnlock(out);
  EXPECT_EQ(LzwCmStrip(state, 3, "abc", nullptr), VME_NOSPEC);
  EXPECT_EQ(LzwCmStrip(state, 3, nullptr, &length), VME_NOSPEC);
  EXPECT_EQ(length, 0xa5a5a5a5u);
  EXPECT_EQ(std::string(static_cast<char *>(GlobalLock(out)), 10), std::string(10, 0x5a));
  GlobalUnlock(out);
  EXPECT_EQ(LzwCmStrip(state, 0, nullptr, &length), VME_OK);  // no data, none needed
  EXPECT_EQ(length, 3u);
  LzwCmClose(state);
}

// A dictionary that cannot be locked is VME_NOLOCK whatever its size: a
// null or freed handle, or a live block whose lock fails.  Every block the
// decompressor reads or writes is locked before it is measured (the code
// block, which it does not touch, is measured only: a dead one measures
// 0); a live block that is too small is VME_LZWDATA; and what the chunk's
// codes alone show still wins over the dictionary, as when they were read
// before it was taken.
TEST_F(Mends, DecompressorLocksEveryBlockBeforeItMeasuresIt) {
  VMHandle dict = nullptr, codes = nullptr;
  ASSERT_EQ(LzwDeOpen(100, &dict, &codes), VME_OK);
  HGLOBAL output = GlobalAlloc(GMEM_MOVEABLE, 16);
  HGLOBAL chunk = GlobalAlloc(GMEM_MOVEABLE, 8);
  auto put = [&](const char *bytes, std::size_t n) {
    std::memcpy(GlobalLock(chunk), bytes, n);
    GlobalUnlock(chunk);
  };
  const char abc[] = "\x80\x18\x4C\x46\x38\x08";    // expands to "abc"
  const char noEnd[] = "\x80\x18\x4C\x46\x30\x00";  // 256 97 98 99 0: no end code
  // Freed last, so that no later block takes over its handle.
  HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 100);
  HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 16384);
  GlobalFree(freed);
  const struct {
    const char *what;
    HGLOBAL dictionary;
    const char *chunkBytes;
    VMError want;
  } cases[] = {
      {"null dictionary", nullptr, abc, VME_NOLOCK},
      {"freed dictionary", freed, abc, VME_NOLOCK},
      {"dictionary of 100 bytes", small, abc, VME_LZWDATA},
      {"null dictionary, chunk without an end code", nullptr, noEnd, VME_LZWDATA},
      {"null dictionary, chunk without a clear code", nullptr, "\x18\x4C\x46\x38\x08\x00",
       VME_LZWHEADER},
  };
  for (const auto &c : cases) {
    put(c.chunkBytes, 6);
    EXPECT_EQ(LzwDeChunk(chunk, 6, codes, c.dictionary, 3, output), c.want) << c.what;
  }
  // A live dictionary of the right size whose lock fails (the third lock
  // of the call: output, chunk, dictionary; the code block is measured).
  put(abc, 6);
  rel::arm(3, "GlobalLock");
  EXPECT_EQ(LzwDeChunk(chunk, 6, codes, dict, 3, output), VME_NOLOCK);
  ASSERT_NE(rel::fired(), nullptr);
  rel::disarm();
  // Dead chunk, code and output handles are VME_NOLOCK too.
  put(abc, 6);
  EXPECT_EQ(LzwDeChunk(freed, 6, codes, dict, 3, output), VME_NOLOCK);
  EXPECT_EQ(LzwDeChunk(chunk, 6, freed, dict, 3, output), VME_NOLOCK);
  EXPECT_EQ(LzwDeChunk(chunk, 6, codes, dict, 3, freed), VME_NOLOCK);
  put(abc, 6);
  EXPECT_EQ(LzwDeChunk(chunk, 6, codes, dict, 3, output), VME_OK);
  EXPECT_EQ(std::string(static_cast<char *>(GlobalLock(output)), 3), "abc");
  GlobalUnlock(output);
  GlobalFree(small);
  GlobalFree(chunk);
  GlobalFree(output);
  LzwDeClose(dict, codes);
}

// Platform calls that fail and leave the last error at 0 (the platform said
// nothing): the library's status is VME_FAILED, never VME_OK.
HANDLE WINAPI openFailsSilently(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  SetLastError(NO_ERROR);
  return INVALID_HANDLE_VALUE;
}
BOOL WINAPI writeFailsSilently(HANDLE, LPCVOID, DWORD, LPDWORD done, LPOVERLAPPED) {
  if (done) *done = 0;
  SetLastError(NO_ERROR);
  return FALSE;
}
HANDLE WINAPI searchFailsSilently(LPCSTR, LPWIN32_FIND_DATAA) {
  SetLastError(NO_ERROR);
  return INVALID_HANDLE_VALUE;
}

TEST_F(Mends, AFailureThePlatformLeavesUnexplainedIsNoSuccess) {
  struct Case {
    const char *import;
    void *standIn;
    const char *what;
    VMError (*call)(FileSpec *);
  } cases[] = {
      {"CreateFileA", reinterpret_cast<void *>(openFailsSilently),
       "FMFlush (the handle taken back)", [](FileSpec *f) { return FMFlush(f); }},
      {"CreateFileA", reinterpret_cast<void *>(openFailsSilently), "FMRead of a detached file",
       [](FileSpec *f) {
         char buf[4];
         return FMRead(f, 0, 4, buf);
       }},
      {"WriteFile", reinterpret_cast<void *>(writeFailsSilently), "FMWrite",
       [](FileSpec *f) { return FMWrite(f, 0, 4, "abcd"); }},
      {"FindFirstFileA", reinterpret_cast<void *>(searchFailsSilently),
       "FMFileExists with wildcards",
       [](FileSpec *f) {
         FileSpec w = *f;
         std::strcat(w.name, "*");
         VMError st = 0xdead;
         return FMFileExists(&w, &st) ? VMError(0xbeef) : st;
       }},
  };
  for (const Case &c : cases) {
    FileSpec f = openFile("0123456789");
    if (std::strstr(c.what, "detached")) {
      f.flags |= FSF_DETACHED;
      ASSERT_EQ(FMFlush(&f), VME_OK);  // gives the handle up
    }
    VMError st;
    {
      rel::ScopedImport standIn(rel::hookedLibrary(), c.import, c.standIn);
      ASSERT_TRUE(standIn.found()) << c.import;
      st = c.call(&f);
    }
    EXPECT_EQ(st, VME_FAILED) << c.what;
    FMClose(&f);
    EXPECT_EQ(readFile(path("f.dat")), "0123456789") << c.what;
  }
}

// A file whose file system was uninstalled while it was open: its length
// cannot be had, so the copy gives the status a read of it gets (VME_BADFS
// once the table no longer reaches it, VME_NOPROC while its entry lies
// free below another) and leaves no destination.
TEST_F(Mends, CopyFromAFileSystemNoLongerInstalledIsNoEmptyCopy) {
  for (bool freeBelowAnother : {false, true}) {
    const char *what = freeBelowAnother ? "entry free below another" : "table emptied";
    VMShort mem = -1, other = 0;
    ASSERT_EQ(MFInstallSFM(&mem), VME_OK);
    SFMProcs none = {};
    if (freeBelowAnother) {
      ASSERT_EQ(FMInstall(&none, &other), VME_OK);
    }
    FileSpec m;
    std::memset(&m, 0, sizeof m);
    ASSERT_EQ(FMCreateSpec(&m, mem, 0, "m", 0), VME_OK);
    ASSERT_EQ(FMOpenCreate(&m), VME_OK);
    ASSERT_EQ(FMWrite(&m, 0, 5, "hello"), VME_OK);
    ASSERT_EQ(FMFlush(&m), VME_OK);
    MFUninstallSFM();

    const VMError want = freeBelowAnother ? VME_NOPROC : VME_BADFS;
    char buf[5];
    EXPECT_EQ(FMRead(&m, 0, 5, buf), want) << what;
    FileSpec dst = nativeSpec(path("dst.dat"));
    EXPECT_EQ(FMCopy(&m, &dst), want) << what;
    EXPECT_FALSE(exists(path("dst.dat"))) << what;
    VMWord done = 0xa5a5;
    EXPECT_EQ(FMSeqRead(&m, 5, buf, &done), want) << what;
    EXPECT_EQ(done, 0) << what;

    FMClose(&m);
    GlobalFree(reinterpret_cast<HGLOBAL>(static_cast<ULONG_PTR>(MF_FIELDS(&m)->memHandle)));
    if (freeBelowAnother) FMUninstall(other);
  }
}

// The platform's attributes refused for a file that is there, as real
// Windows refuses them for a file the system holds open (pagefile.sys: a
// sharing violation) or in a directory that may be listed but not opened.
DWORD g_refusal;
DWORD WINAPI attributesRefused(LPCSTR) {
  SetLastError(g_refusal);
  return INVALID_FILE_ATTRIBUTES;
}

// Directories exist as the platform writes them: a drive root, a
// directory with its trailing backslash (as GetTempPathA gives it), or
// without; a name with wildcards exists when anything matches.
TEST_F(Mends, DirectoriesExistAsThePlatformWritesThem) {
  writeFile(path("a.dat"), "a");
  ASSERT_TRUE(CreateDirectoryA(path("sub").c_str(), nullptr));
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  struct Case {
    std::string name;
    VMBool exists;
    VMError status;  // when it does not
  } cases[] = {
      {"C:\\", 1, VME_OK},
      {temp, 1, VME_OK},
      {dir() + "\\", 1, VME_OK},
      {path("sub") + "\\", 1, VME_OK},
      {path("sub"), 1, VME_OK},
      {path("a.dat"), 1, VME_OK},
      {path("*.dat"), 1, VME_OK},
      {path("?.dat"), 1, VME_OK},
      {path("s*"), 1, VME_OK},
      {path("*.none"), 0, ERROR_FILE_NOT_FOUND},
      {path("missing.dat"), 0, ERROR_FILE_NOT_FOUND},
      {path("nodir\\missing.dat"), 0, ERROR_PATH_NOT_FOUND},
  };
  for (const Case &c : cases) {
    FileSpec spec;
    std::memset(&spec, 0, sizeof spec);
    std::strcpy(spec.name, c.name.c_str());
    VMError st = 0xa5a5;
    EXPECT_EQ(FMFileExists(&spec, &st), c.exists) << c.name;
    EXPECT_EQ(st, c.exists ? 0xa5a5 : c.status) << c.name;
  }
  // A file written as a directory is none.
  FileSpec file;
  std::memset(&file, 0, sizeof file);
  std::strcpy(file.name, (path("a.dat") + "\\").c_str());
  VMError st = VME_OK;
  EXPECT_EQ(FMFileExists(&file, &st), 0);
  EXPECT_NE(st, VME_OK);

  // Attributes refused for what is there: the directory search answers.
  for (DWORD refusal : {DWORD{ERROR_SHARING_VIOLATION}, DWORD{ERROR_ACCESS_DENIED}}) {
    g_refusal = refusal;
    rel::ScopedImport standIn(rel::hookedLibrary(), "GetFileAttributesA",
                              reinterpret_cast<void *>(attributesRefused));
    ASSERT_TRUE(standIn.found());
    FileSpec spec = nativeSpec(path("a.dat"));
    EXPECT_EQ(FMFileExists(&spec, nullptr), 1) << refusal;
    spec = nativeSpec(path("missing.dat"));
    st = VME_OK;
    EXPECT_EQ(FMFileExists(&spec, &st), 0) << refusal;
    EXPECT_EQ(st, ERROR_FILE_NOT_FOUND) << refusal;
  }
}

// A fixed block whose resize fails at any of its platform calls: null, and
// the old block as it was (allocated, locked once, its handle in its
// header, its bytes in place), nothing else held.  One that succeeds keeps
// the bytes.
TEST_F(Mends, FixedBlockWhoseResizeFailsIsLeftAsItWas) {
  for (long n = 1;; ++n) {
    auto *p = static_cast<unsigned char *>(MMGlobalFixAlloc(100));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5a, 100);
    HGLOBAL h;
    std::memcpy(&h, p - 4, 4);
    rel::beginLedger();
    rel::arm(n, "GlobalAlloc,GlobalReAlloc,GlobalLock");
    auto *q = static_cast<unsigned char *>(MMGlobalFixReAlloc(p, 3000));
    bool fired = rel::fired() != nullptr;
    rel::disarm();
    if (q == nullptr) {
      EXPECT_TRUE(fired) << n;
      EXPECT_EQ(GlobalFlags(h), 1u) << n;  // a live block, locked once
      HGLOBAL header;
      std::memcpy(&header, p - 4, 4);
      EXPECT_EQ(header, h) << n;
      for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0x5a) << n << " byte " << i;
      EXPECT_TRUE(rel::heldResources().empty()) << n << ": " << rel::heldResources().front();
      MMGlobalFixFree(p);
    } else {
      for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], 0x5a) << n << " byte " << i;
      MMGlobalFixFree(q);
    }
    if (!fired) break;
  }
}

}  // namespace
