// Buffered I/O as a host sees it through the DLL: one contract over
// native files, memory files and a recording file system, then what
// reaches a recording file system call by call, the block table, the
// buffering settings, and failed write-outs reported by the call that
// triggered them.
#include <cstring>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "reliability/hooked.h"
#include "support/bytes.h"
#include "support/scratch.h"
#include "support/status.h"

namespace {

using qelvm::test::patternBytes;

using Bytes = std::vector<VMByte>;

// ---- A recording file system: one file, every read and write kept ------

struct Call {
  VMDWord pos;
  Bytes bytes;  // what was written; for reads, count zero bytes
};

// The one file behind the recording callbacks, which take no context and so need a global. SetUp
// resets it for each test; failNextWrite is one-shot, cleared by the write that reports it.
struct Recorder {
  Bytes file;
  std::vector<Call> writes, reads;
  VMError failNextWrite = VME_OK;
} rec;

VMError QELVMCALLBACK recCreateSpec(FileSpec *, const void *) { return VME_OK; }
VMError QELVMCALLBACK recOpenCreate(FileSpec *) {
  // Creation empties the file, so tests that need content fill rec.file after create().
  rec.file.clear();
  return VME_OK;
}
VMError QELVMCALLBACK recOpen(FileSpec *, VMDWord) { return VME_OK; }
VMError QELVMCALLBACK recNothing(FileSpec *) { return VME_OK; }
VMError QELVMCALLBACK recRead(FileSpec *, VMDWord pos, VMDWord count, void *dst) {
  // Logged before the range check, so refused reads count too; the zero bytes stand for the count.
  rec.reads.push_back({pos, Bytes(count)});
  if (pos > rec.file.size() || count > rec.file.size() - pos) return VME_EOF;
  std::memcpy(dst, rec.file.data() + pos, count);
  return VME_OK;
}
VMError QELVMCALLBACK recWrite(FileSpec *, VMDWord pos, VMDWord count, const void *src) {
  const auto *in = static_cast<const VMByte *>(src);
  rec.writes.push_back({pos, Bytes(in, in + count)});
  if (VMError e = rec.failNextWrite) return rec.failNextWrite = VME_OK, e;
  // A write past the end is refused, so one that extends the file succeeds only after recSetEOF
  // has lengthened it. The data is logged above in either case.
  if (pos > rec.file.size() || count > rec.file.size() - pos) return VME_EOF;  // never grows
  std::memcpy(rec.file.data() + pos, in, count);
  return VME_OK;
}
VMError QELVMCALLBACK recSetEOF(FileSpec *, VMDWord length) {
  rec.file.resize(length, ' ');
  return VME_OK;
}
VMDWord QELVMCALLBACK recGetEOF(FileSpec *) { return static_cast<VMDWord>(rec.file.size()); }
VMBool QELVMCALLBACK recSameFile(FileSpec *, FileSpec *) { return 0; }

const SFMProcs kRecorder = {recCreateSpec, recOpenCreate, recOpen,    recNothing,
                            recNothing,    recRead,       recWrite,   recNothing,
                            recSetEOF,     recGetEOF,     recSameFile};

// ---- The three kinds of file --------------------------------------------

enum class Kind { Native, Memory, Recorder };

// Installs the recorder and the memory file system beside native files and closes whatever
// create() opened. Tests work through the DLL's FM functions, and stored() shows what has reached
// the file system beneath the buffers.
class Buffered : public qelvm::test::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    rec = Recorder{};
    ASSERT_STATUS(FMInstall(&kRecorder, &recId), VME_OK);
    // Allowed before create() asks for buffers, since a request is refused with VME_NOMEM when
    // both reading and writing are forbidden.
    FMBufAllowBuffering(recId, 1, 1);
    ASSERT_STATUS(MFInstallSFM(&memId), VME_OK);
  }
  void TearDown() override {
    for (FileSpec &s : specs) {
      // Closing may still write a pending run through the recorder's callbacks, so it comes before
      // the file systems are uninstalled. A memory file's block outlives FMClose and is freed
      // here.
      FMClose(&s);
      if (HGLOBAL block = MFHandle(&s)) GlobalFree(block);
    }
    MFUninstallSFM();
    FMUninstall(recId);
    Scratch::TearDown();
  }

  // Creates an empty file of the kind, open for writing, and asks for a
  // write buffer of writeSize and readCount read buffers of readSize.
  FileSpec *create(Kind kind, VMDWord writeSize, VMDWord readSize, VMWord readCount) {
    specs.emplace_back();
    FileSpec *spec = &specs.back();
    std::memset(spec, 0xa5, sizeof *spec);
    switch (kind) {
      case Kind::Native: *spec = nativeSpec(path("file.bin")); break;
      case Kind::Memory: EXPECT_STATUS(FMCreateSpec(spec, memId, 0, "mem", 0), VME_OK); break;
      case Kind::Recorder: EXPECT_STATUS(FMCreateSpec(spec, recId, 0, "rec"), VME_OK); break;
    }
    EXPECT_STATUS(FMOpenCreate(spec), VME_OK);
    const FMBufReqParms req = {writeSize, readSize, readCount, 0};
    EXPECT_STATUS(FMBufRequestBuffering(spec, &req), VME_OK);
    return spec;
  }

  // The file's bytes as its file system holds them now.
  Bytes stored(Kind kind, FileSpec *spec) {
    switch (kind) {
      case Kind::Native: {
        const std::string s = readFile(path("file.bin"));
        return Bytes(s.begin(), s.end());
      }
      case Kind::Memory: {
        HGLOBAL block = MFHandle(spec);
        const MFSpecFields *f = MF_FIELDS(spec);
        Bytes b(f->memLength);
        if (!b.empty()) {
          std::memcpy(b.data(), GlobalLock(block), b.size());
          GlobalUnlock(block);
        }
        return b;
      }
      case Kind::Recorder: return rec.file;
    }
    return {};
  }

  VMShort recId = 0, memId = 0;
  std::vector<FileSpec> specs;  // reserved: pointers into it stay valid

 public:
  // Room for 300 specs, above the 256 the largest test adds, keeps emplace_back from moving them
  // and leaving the FileSpec pointers dangling.
  Buffered() { specs.reserve(300); }
};

// ---- The contract, over every kind of file ------------------------------

class Contract : public Buffered, public ::testing::WithParamInterface<Kind> {};

TEST_P(Contract, SmallWritesWaitInTheBufferButCountInTheLength) {
  FileSpec *spec = create(GetParam(), 512, 0, 0);
  const Bytes data = patternBytes(20, 1);
  ASSERT_STATUS(FMWrite(spec, 0, 10, data.data()), VME_OK);
  ASSERT_STATUS(FMWrite(spec, 10, 10, data.data() + 10), VME_OK);
  EXPECT_EQ(FMTell(spec), 20u);
  EXPECT_TRUE(stored(GetParam(), spec).empty());
  EXPECT_EQ(FMGetEOF(spec), 20u);
  EXPECT_EQ(FMTell(spec), 20u);

  ASSERT_STATUS(FMFlush(spec), VME_OK);
  EXPECT_EQ(stored(GetParam(), spec), data);
  EXPECT_EQ(FMGetEOF(spec), 20u);

  // A run within the file does not change its length; close writes it out.
  const Bytes patch = patternBytes(5, 9);
  ASSERT_STATUS(FMWrite(spec, 3, 5, patch.data()), VME_OK);
  EXPECT_EQ(FMGetEOF(spec), 20u);
  FMClose(spec);
  Bytes expected = data;
  std::memcpy(expected.data() + 3, patch.data(), 5);
  EXPECT_EQ(stored(GetParam(), spec), expected);
  EXPECT_EQ(spec->bufSlot, 0);
}

TEST_P(Contract, RoundTripInSmallPieces) {
  FileSpec *spec = create(GetParam(), 4096, 1024, 4);
  const Bytes data = patternBytes(300 * 1024, 5);
  for (std::size_t pos = 0, n = 1; pos < data.size(); pos += n, n = n % 61 + 1) {
    n = std::min(n, data.size() - pos);
    ASSERT_STATUS(
        FMWrite(spec, static_cast<VMDWord>(pos), static_cast<VMWord>(n), data.data() + pos), VME_OK)
        << pos;
  }
  EXPECT_EQ(FMGetEOF(spec), data.size());
  Bytes back(data.size(), 0xa5);
  for (std::size_t pos = 0, n = 97; pos < data.size(); pos += n, n = n % 97 + 1) {
    n = std::min(n, data.size() - pos);
    ASSERT_STATUS(
        FMRead(spec, static_cast<VMDWord>(pos), static_cast<VMWord>(n), back.data() + pos), VME_OK)
        << pos;
    ASSERT_EQ(FMTell(spec), pos + n);
  }
  EXPECT_EQ(back, data);
  FMClose(spec);
  EXPECT_EQ(stored(GetParam(), spec), data);
}

TEST_P(Contract, BufferedReadCrossingTheEndDeliversUpToItAndReports98) {
  FileSpec *spec = create(GetParam(), 0, 64, 2);
  const Bytes data = patternBytes(100, 3);
  ASSERT_STATUS(FMWrite(spec, 0, 100, data.data()), VME_OK);  // unbuffered: no write buffer
  Bytes out(30, 0xa5);
  EXPECT_STATUS(FMRead(spec, 90, 30, out.data()), VME_EOF);
  EXPECT_EQ(FMTell(spec), 100u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 10), Bytes(data.begin() + 90, data.end()));
  EXPECT_EQ(out[10], 0xa5);
}

TEST_P(Contract, ShorteningBelowThePendingRunWritesItOutFirst) {
  FileSpec *spec = create(GetParam(), 512, 0, 0);
  const Bytes data = patternBytes(100, 7);
  ASSERT_STATUS(FMWrite(spec, 0, 100, data.data()), VME_OK);
  ASSERT_STATUS(FMFlush(spec), VME_OK);
  const Bytes tail = patternBytes(20, 11);
  ASSERT_STATUS(FMWrite(spec, 100, 20, tail.data()), VME_OK);  // pending 100..120

  ASSERT_STATUS(FMSetEOF(spec, 130), VME_OK);  // beyond the run: it stays pending
  EXPECT_EQ(stored(GetParam(), spec).size(), 130u);
  EXPECT_EQ(FMGetEOF(spec), 130u);

  ASSERT_STATUS(FMSetEOF(spec, 110), VME_OK);
  Bytes expected = data;
  expected.insert(expected.end(), tail.begin(), tail.begin() + 10);
  EXPECT_EQ(stored(GetParam(), spec), expected);
  EXPECT_EQ(FMGetEOF(spec), 110u);
}

// Supplies the last part of the test names, as in Kinds/Contract.RoundTripInSmallPieces/Native.
std::string kindName(const ::testing::TestParamInfo<Kind> &info) {
  switch (info.param) {
    case Kind::Native: return "Native";
    case Kind::Memory: return "Memory";
    case Kind::Recorder: return "Recorder";
  }
  return "?";
}

INSTANTIATE_TEST_SUITE_P(Kinds, Contract,
                         ::testing::Values(Kind::Native, Kind::Memory, Kind::Recorder), kindName);

TEST_F(Buffered, WriteToADetachedFileChangedMeanwhileReportsIt) {
  FileSpec *spec = create(Kind::Native, 512, 0, 0);
  spec->flags |= FSF_DETACHED;
  ASSERT_STATUS(FMFlush(spec), VME_OK);  // lets the handle go
  const Bytes data = patternBytes(20, 1);
  ASSERT_STATUS(FMWrite(spec, 0, 10, data.data()), VME_OK);

  // Another program moves the file's last-write time on.
  HANDLE other =
      CreateFileA(path("file.bin").c_str(), FILE_WRITE_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  FILETIME t;
  GetSystemTimeAsFileTime(&t);
  ULARGE_INTEGER later = {{t.dwLowDateTime, t.dwHighDateTime}};
  later.QuadPart += 60ull * 10000000;
  t = {later.LowPart, later.HighPart};
  ASSERT_TRUE(SetFileTime(other, nullptr, nullptr, &t));
  CloseHandle(other);

  EXPECT_STATUS(FMWrite(spec, 10, 10, data.data() + 10), VME_CHANGED);
  EXPECT_FALSE(spec->flags & FSF_OPEN);
  EXPECT_TRUE(stored(Kind::Native, spec).empty());
}

// ---- Call by call, through the recording file system ----------------------

class Recording : public Buffered {};

TEST_F(Recording, WritesReachTheFileSystemAsRuns) {
  FileSpec *spec = create(Kind::Recorder, 512, 0, 0);
  const Bytes data = patternBytes(600, 1);
  ASSERT_STATUS(FMWrite(spec, 0, 10, data.data()), VME_OK);
  ASSERT_STATUS(FMWrite(spec, 10, 10, data.data() + 10), VME_OK);
  EXPECT_TRUE(rec.writes.empty());

  ASSERT_STATUS(FMWrite(spec, 5, 10, data.data()), VME_OK);  // not a continuation
  ASSERT_EQ(rec.writes.size(), 1u);
  EXPECT_EQ(rec.writes[0].pos, 0u);
  EXPECT_EQ(rec.writes[0].bytes, Bytes(data.begin(), data.begin() + 20));

  ASSERT_STATUS(FMWrite(spec, 100, 512, data.data()), VME_OK);  // the buffer's size: direct
  ASSERT_EQ(rec.writes.size(), 3u);
  EXPECT_EQ(rec.writes[1].pos, 5u);
  EXPECT_EQ(rec.writes[1].bytes, Bytes(data.begin(), data.begin() + 10));
  EXPECT_EQ(rec.writes[2].pos, 100u);
  EXPECT_EQ(rec.writes[2].bytes.size(), 512u);
}

TEST_F(Recording, ReadsFillFromTheRequestedPositionOrBypass) {
  FileSpec *spec = create(Kind::Recorder, 0, 256, 1);
  rec.file = patternBytes(1000, 2);
  Bytes out(256, 0xa5);
  ASSERT_STATUS(FMRead(spec, 777, 16, out.data()), VME_OK);
  ASSERT_EQ(rec.reads.size(), 1u);
  EXPECT_EQ(rec.reads[0].pos, 777u);
  EXPECT_EQ(rec.reads[0].bytes.size(), 223u);  // up to the end of the file
  ASSERT_STATUS(FMRead(spec, 790, 100, out.data()), VME_OK);
  EXPECT_EQ(rec.reads.size(), 1u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 100),
            Bytes(rec.file.begin() + 790, rec.file.begin() + 890));

  struct Case {
    VMWord count;
    VMError status;
  } cases[] = {{0, VME_OK}, {256, VME_OK}};
  for (const Case &c : cases) {
    rec.reads.clear();
    EXPECT_STATUS(FMRead(spec, 700, c.count, out.data()), c.status) << c.count;
    ASSERT_EQ(rec.reads.size(), 1u) << c.count;
    EXPECT_EQ(rec.reads[0].bytes.size(), c.count);
  }
}

TEST_F(Recording, VictimIsTheBufferUsedLongestAgoUntilTheClockRunsOut) {
  // Three buffers of 50 bytes; reads of 10 bytes at 0, 100, 200 ... each
  // hit or fill one buffer.  fills() counts the recorder's reads.
  for (bool runClockOut : {false, true}) {
    FileSpec *spec = create(Kind::Recorder, 0, 50, 3);
    rec.file = patternBytes(1000, 4);
    rec.reads.clear();
    VMByte out[10];
    auto read = [&](VMDWord pos) { ASSERT_STATUS(FMRead(spec, pos, 10, out), VME_OK) << pos; };
    auto fills = [&] { return rec.reads.size(); };

    for (VMDWord pos : {0u, 100u, 200u}) read(pos);  // stamps 0xFFFF, 0xFFFE, 0xFFFD
    // Hits on 0 make it the newest; 0xFFFC of them run the 16-bit clock
    // down to 0, and the next restamps every buffer in index order, which
    // makes the buffer of 0 (filled first, into the last slot) the oldest.
    const int hits = runClockOut ? 0xFFFD : 1;
    for (int i = 0; i < hits; ++i) read(0);
    EXPECT_EQ(fills(), 3u);

    read(300);  // evicts the oldest
    read(runClockOut ? 100 : 0);
    read(200);
    EXPECT_EQ(fills(), 4u) << "runClockOut " << runClockOut;
    read(runClockOut ? 0 : 100);  // the evicted one
    EXPECT_EQ(fills(), 5u) << "runClockOut " << runClockOut;
    FMClose(spec);
  }
}

TEST_F(Recording, FailedWriteOutIsTheResultOfTheCallThatMadeIt) {
  struct Case {
    const char *call;
    VMError (*run)(FileSpec *);
  } cases[] = {
      {"FMRead",
       [](FileSpec *s) {
         VMByte b[4];
         return FMRead(s, 0, 4, b);
       }},
      {"FMSeqRead",
       [](FileSpec *s) {
         VMByte b[4];
         return FMSeqRead(s, 4, b, nullptr);
       }},
      {"FMWrite direct",
       [](FileSpec *s) {
         VMByte b[64] = {};
         return FMWrite(s, 0, 64, b);
       }},
      {"FMWrite elsewhere",
       [](FileSpec *s) {
         VMByte b[4] = {};
         return FMWrite(s, 0, 4, b);
       }},
      {"FMSetEOF", [](FileSpec *s) { return FMSetEOF(s, 10); }},
      {"FMFlush", [](FileSpec *s) { return FMFlush(s); }},
      {"FMCheckAccess", [](FileSpec *s) { return FMCheckAccess(s); }},
      {"FMBufRequestBuffering", [](FileSpec *s) { return FMBufRequestBuffering(s, nullptr); }},
  };
  FileSpec *spec = create(Kind::Recorder, 32, 16, 1);
  rec.file = patternBytes(100, 0);
  const Bytes data = patternBytes(8, 6);
  for (const Case &c : cases) {
    ASSERT_STATUS(FMWrite(spec, 20, 8, data.data()), VME_OK);
    FMSeek(spec, 0);
    rec.writes.clear();
    rec.failNextWrite = VME_DISKFULL;
    EXPECT_STATUS(c.run(spec), VME_DISKFULL) << c.call;
    ASSERT_EQ(rec.writes.size(), 1u) << c.call << " went on after the failure";
    EXPECT_EQ(rec.writes[0].bytes, data) << c.call;
    rec.writes.clear();
    ASSERT_STATUS(FMFlush(spec), VME_OK);
    for (const Call &w : rec.writes) EXPECT_NE(w.bytes, data) << c.call << " wrote the run again";
  }
}

TEST_F(Recording, CopyRenameAndPhysicalSizeReportAFailedWriteOutOfTheirSource) {
  FileSpec *spec = create(Kind::Recorder, 32, 16, 1);
  rec.file = patternBytes(100, 0);
  const Bytes data = patternBytes(8, 6);

  ASSERT_STATUS(FMWrite(spec, 20, 8, data.data()), VME_OK);
  rec.failNextWrite = VME_DISKFULL;
  FileSpec dst = nativeSpec(path("copy.bin"));
  EXPECT_STATUS(FMCopy(spec, &dst), VME_DISKFULL);
  EXPECT_EQ(GetFileAttributesA(path("copy.bin").c_str()), INVALID_FILE_ATTRIBUTES)
      << "a copy without the acknowledged bytes was made";

  ASSERT_STATUS(FMWrite(spec, 20, 8, data.data()), VME_OK);
  rec.failNextWrite = VME_DISKFULL;
  FileSpec to;
  ASSERT_STATUS(FMCreateSpec(&to, recId, 0, "other"), VME_OK);
  EXPECT_STATUS(FMRename(spec, &to), VME_DISKFULL);
  EXPECT_STREQ(spec->name, "rec");

  // The physical size can only say so by its failure value.
  ASSERT_STATUS(FMWrite(spec, 100, 8, data.data()), VME_OK);  // pending past the end
  rec.failNextWrite = VME_DISKFULL;
  EXPECT_EQ(FMGetPhysSize(spec), 0u) << "a size without the acknowledged bytes";
  EXPECT_EQ(FMGetPhysSize(spec), rec.file.size());  // reported once, then given up
}

TEST_F(Recording, At255BufferedFilesTheNextOpensUnbuffered) {
  FMBufReqParms dflt;
  FMBufInitReqParms(nullptr, &dflt);
  // A nonzero default makes opens in this file system ask for a block, so 256 of them exceed the
  // 255 that can be numbered.
  dflt.writeSize = 16;
  FMBufSetDfltBuffering(recId, &dflt);
  for (int i = 0; i < 256; ++i) {
    specs.emplace_back();
    ASSERT_STATUS(FMCreateSpec(&specs[i], recId, 0, "f"), VME_OK);
    ASSERT_STATUS(FMOpenCreate(&specs[i]), VME_OK) << "buffering never fails an open";
    EXPECT_EQ(specs[i].bufSlot, i < 255 ? i + 1 : 0);
  }
  FMClose(&specs[9]);  // frees 10
  // Spec 255 was opened without a block; it is closed and reopened to take 10, the one free
  // number.
  FMClose(&specs[255]);
  ASSERT_STATUS(FMOpen(&specs[255], FM_MODE_WRITE), VME_OK);
  EXPECT_EQ(specs[255].bufSlot, 10);
}

TEST_F(Recording, SettingsDecideWhichFilesGetBuffersAtOpen) {
  struct Case {
    VMDWord allowWrite, allowRead;  // before the defaults
    FMBufReqParms dflt;
    bool buffered;
  } cases[] = {
      {0, 0, {0, 0, 0, 0}, false}, {1, 1, {0, 0, 0, 0}, false},  // allowed, nothing to make
      {0, 0, {64, 0, 0, 0}, true},                               // the defaults turn writing on
      {0, 0, {0, 64, 2, 0}, true},                               // ... or reading
      {0, 7, {64, 0, 0, 0}, true},                               // either permission is enough
  };
  for (const Case &c : cases) {
    FMBufAllowBuffering(recId, c.allowWrite, c.allowRead);
    // The order matters: defaults with a nonzero size turn permission on again, so setting the
    // permissions afterwards would undo that.
    FMBufSetDfltBuffering(recId, &c.dflt);
    FileSpec spec;
    ASSERT_STATUS(FMCreateSpec(&spec, recId, 0, "f"), VME_OK);
    ASSERT_STATUS(FMOpenCreate(&spec), VME_OK);
    EXPECT_EQ(spec.bufSlot != 0, c.buffered) << c.allowWrite << c.allowRead << c.dflt.writeSize;
    FMClose(&spec);
    EXPECT_EQ(spec.bufSlot, 0);
  }
  // Forbidding both makes FMBufRequestBuffering refuse; an identifier of no
  // file system has no settings.
  FMBufAllowBuffering(recId, 0, 0);
  FileSpec spec;
  ASSERT_STATUS(FMCreateSpec(&spec, recId, 0, "f"), VME_OK);
  const FMBufReqParms req = {64, 0, 0, 0};
  EXPECT_STATUS(FMBufRequestBuffering(&spec, &req), VME_NOMEM);
  spec.fsId = 77;
  EXPECT_STATUS(FMBufRequestBuffering(&spec, &req), VME_NOLOCK);
  FMBufAllowBuffering(77, 1, 1);
  FMBufSetDfltBuffering(77, &req);
}

TEST_F(Recording, NativeFilesAreBufferedOnlyOnRequest) {
  FileSpec spec = nativeSpec(path("n.bin"));
  ASSERT_STATUS(FMOpenCreate(&spec), VME_OK);
  EXPECT_EQ(spec.bufSlot, 0);
  const FMBufReqParms zero = {};
  EXPECT_STATUS(FMBufRequestBuffering(&spec, &zero), VME_OK);  // a block with no buffers
  EXPECT_NE(spec.bufSlot, 0);
  FMClose(&spec);
  EXPECT_EQ(spec.bufSlot, 0);

  // A block asked for before an open that fails goes with it.
  FileSpec missing = nativeSpec(path("missing.bin"));
  const FMBufReqParms req = {512, 0, 0, 0};
  ASSERT_STATUS(FMBufRequestBuffering(&missing, &req), VME_OK);
  EXPECT_NE(missing.bufSlot, 0);
  // The failed open must take back the block, because a caller has no reason to close a file that
  // never opened, and its number would stay in use.
  EXPECT_STATUS(FMOpen(&missing, FM_MODE_READ), VME_OPEN);
  EXPECT_EQ(missing.bufSlot, 0);
}

// ---- Cases with the platform failed or stood in for (the hooks) ----

using BufferFaults = rel::Hooked;

// Pending bytes written out by a flush or a new buffering request: curPos
// stays where the host's last operation put it, for both file kinds.
TEST_F(BufferFaults, WriteOutKeepsThePosition) {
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
TEST_F(BufferFaults, CloseFreesTheBlockOfAFileThatCountsAsClosed) {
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

}  // namespace
