// The data path against the test platform: which platform calls a
// transfer, a length query or a seek makes.  The library holds its files'
// handles, so it knows where a handle's file pointer is and, where no other
// handle can change the file, its length; a buffered read that hits asks
// the platform nothing.
#include <string>

#include "fm/logic_fixture.h"

namespace qelvm::test {
namespace {

// Calls of the room since the last count(), all of them.
long allCalls(const MemStore &disk) {
  long n = 0;
  for (const auto &[op, calls] : disk.callsOf) n += calls;
  return n;
}

class DataPath : public Logic {
 protected:
  // Starts counting the room's calls afresh.
  void count() { disk.failNth("", 0); }

  FileSpec openWith(const std::string &bytes, VMDWord mode, FMBufReqParms request) {
    disk.put("C:\\WORK\\d.bin", bytes);
    FileSpec spec = native("C:\\WORK\\d.bin");
    EXPECT_STATUS(fmOpen(&spec, mode), VME_OK);
    if (request.readSize || request.writeSize) {
      EXPECT_STATUS(fmBufRequestBuffering(&spec, &request), VME_OK);
    }
    return spec;
  }
};

// A hit asks nothing; a miss is one platform read: where the reader goes
// on from the last fill the pointer is there already, elsewhere the read
// is positioned (the room's readAt).  None asks for the file's length.
TEST_F(DataPath, BufferedReadsCallThePlatformOnlyOnAMiss) {
  const std::string bytes = pattern(200000);
  FileSpec spec = openWith(bytes, FM_MODE_READ, {0, 4096, 4, 0});
  char out[16];
  struct Step {
    VMDWord pos;
    long calls;
  } steps[] = {
      {0, 1},       // the first fill
      {16, 0},      // a hit
      {4090, 1},    // a hit, then a miss at 4096 that goes on from it
      {100000, 1},  // far away
      {100016, 0},  // a hit
      {100512, 1},  // on from that fill
      {100600, 0},  // a hit in the whole buffer filled there
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.pos);
    count();
    ASSERT_STATUS(readCore(&spec, s.pos, sizeof out, out, true), VME_OK);
    EXPECT_EQ(std::string(out, sizeof out), bytes.substr(s.pos, sizeof out));
    EXPECT_EQ(disk.callsOf["read"], s.calls);
    EXPECT_EQ(allCalls(disk), s.calls);
  }
  fmClose(&spec);
}

// Unbuffered reads and writes that go on where the last one ended make one
// platform call each, with no seek; a jump makes one positioned call.
TEST_F(DataPath, TransfersThatGoOnNeedNoSeek) {
  const std::string bytes = pattern(1000);
  FileSpec spec = openWith(bytes, FM_MODE_WRITE, {});
  char out[100];
  ASSERT_STATUS(readCore(&spec, 500, 100, out, true), VME_OK);  // positions
  count();
  for (VMDWord pos = 600; pos < 1000; pos += 100) {
    ASSERT_STATUS(readCore(&spec, pos, 100, out, true), VME_OK);
    EXPECT_EQ(std::string(out, 100), bytes.substr(pos, 100));
  }
  ASSERT_STATUS(writeCore(&spec, 1000, 10, "0123456789", true), VME_OK);  // appends
  EXPECT_EQ(disk.callsOf["read"], 4);
  EXPECT_EQ(disk.callsOf["write"], 1);
  EXPECT_EQ(allCalls(disk), 5);
  count();
  ASSERT_STATUS(writeCore(&spec, 3, 2, "ab", true), VME_OK);  // elsewhere: one positioned write
  EXPECT_EQ(allCalls(disk), 1);
  fmClose(&spec);
  EXPECT_EQ(disk.bytesOf("C:\\WORK\\d.bin"),
            bytes.substr(0, 3) + "ab" + bytes.substr(5) + "0123456789");
}

// The length of a file no other handle may change is asked once; after
// that FMSeqRead, FMSeek and FMGetEOF know it, also as the library's own
// writes and length changes move it.  A file others may write (opened in
// mode 300) is asked once per call.
TEST_F(DataPath, TheLengthIsAskedOnlyWhereOthersMayChangeIt) {
  struct Case {
    VMDWord mode;
    long asked;  // length queries over the eight calls below
  } cases[] = {{FM_MODE_READ, 1}, {FM_MODE_WRITE, 1}, {FM_MODE_SHAREWRITE, 7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    disk.reset();
    FileSpec spec = openWith(pattern(1000), c.mode, {0, 512, 2, 0});
    count();
    char out[100];
    VMWord done = 0;
    for (int i = 0; i < 3; ++i) ASSERT_STATUS(fmSeqRead(&spec, 100, out, &done), VME_OK);
    EXPECT_STATUS(fmSeek(&spec, 1000), VME_OK);
    EXPECT_STATUS(fmSeek(&spec, 1001), VME_TRANSFER);
    EXPECT_EQ(fmGetEOF(&spec), 1000u);
    if (c.mode != FM_MODE_READ) {
      ASSERT_STATUS(writeCore(&spec, 1000, 24, "twenty-four bytes more..", false), VME_OK);
      EXPECT_EQ(fmGetEOF(&spec), 1024u);
    } else {
      EXPECT_EQ(fmGetEOF(&spec), 1000u);
    }
    EXPECT_EQ(disk.callsOf["seekEnd"], c.asked);
    fmClose(&spec);
  }
}

// FMSeqRead serves bytes the read buffers hold without a length only while
// the FileSpec's flags are those it knew the length with: a host that
// detaches the file has the length asked again at once.
TEST_F(DataPath, AFileDetachedMeanwhileHasItsLengthAskedAgain) {
  FileSpec spec = openWith(pattern(1000), FM_MODE_READ, {0, 512, 2, 0});
  char out[100];
  VMWord done = 0;
  ASSERT_STATUS(fmSeqRead(&spec, 100, out, &done), VME_OK);
  count();
  ASSERT_STATUS(fmSeqRead(&spec, 100, out, &done), VME_OK);
  EXPECT_EQ(allCalls(disk), 0);
  spec.flags |= FSF_DETACHED;
  ASSERT_STATUS(fmSeqRead(&spec, 100, out, &done), VME_OK);
  EXPECT_EQ(std::string(out, 100), pattern(1000).substr(200, 100));
  EXPECT_EQ(disk.callsOf["seekEnd"], 1);
  fmClose(&spec);
}

// A file shared for writing sees what another program wrote meanwhile: its
// new length at the next FMSeqRead, FMSeek and FMGetEOF, and the new
// bytes where it had read buffers (they hold the file's bytes only up to
// what the library read).
TEST_F(DataPath, AFileSharedForWritingShowsAnotherProgramsWrites) {
  const std::string bytes = pattern(300);
  FileSpec spec = openWith(bytes, FM_MODE_SHAREWRITE, {0, 512, 2, 0});
  char out[100];
  VMWord done = 0;
  spec.curPos = 200;
  ASSERT_STATUS(fmSeqRead(&spec, 100, out, &done), VME_OK);
  EXPECT_STATUS(fmSeqRead(&spec, 100, out, &done), VME_EOF);
  disk.otherProgramWrites("C:\\WORK\\d.bin", bytes + "more bytes");
  ASSERT_STATUS(fmSeqRead(&spec, 100, out, &done), VME_OK);
  EXPECT_EQ(done, 10);
  EXPECT_EQ(std::string(out, 10), "more bytes");
  EXPECT_STATUS(fmSeek(&spec, 310), VME_OK);
  EXPECT_EQ(fmGetEOF(&spec), 310u);
  fmClose(&spec);
}

// A sequential reader of a file no other handle may write has its fills
// read ahead, into the buffers it would fill next: one platform read for
// up to all four of them.  Where others may write (mode 300), every fill
// is one buffer, as the bytes another program writes meanwhile must show.
TEST_F(DataPath, SequentialFillsReadAheadOnlyWhereNobodyElseMayWrite) {
  struct Case {
    VMDWord mode;
    long reads;  // platform reads for the first 64 KiB
  } cases[] = {{FM_MODE_READ, 6}, {FM_MODE_WRITE, 6}, {FM_MODE_SHAREWRITE, 16}};
  const std::string bytes = pattern(200000);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    disk.reset();
    FileSpec spec = openWith(bytes, c.mode, {0, 4096, 4, 0});
    count();
    char out[16];
    for (VMDWord pos = 0; pos < 65536; pos += sizeof out) {
      ASSERT_STATUS(readCore(&spec, pos, sizeof out, out, true), VME_OK);
      ASSERT_EQ(std::string(out, sizeof out), bytes.substr(pos, sizeof out)) << pos;
    }
    EXPECT_EQ(disk.callsOf["read"], c.reads);
    fmClose(&spec);
  }
}

// Following a read that misses goes down once: the buffering layer's fill
// is the kind's, which makes one platform call.
TEST_F(DataPath, AMissEntersThePlatformOnce) {
  FileSpec spec = openWith(pattern(100000), FM_MODE_READ, {0, 32768, 4, 0});
  char out[16];
  count();
  ASSERT_STATUS(readCore(&spec, 50000, 16, out, true), VME_OK);
  EXPECT_EQ(allCalls(disk), 1);
  fmClose(&spec);
}

}  // namespace
}  // namespace qelvm::test

namespace qelvm::test {
namespace {

// Two existing files whose lengths or times differ are two files: no
// identity is asked (an open and a query of the volume each).  One file
// under two names agrees in all of them, and only then are the
// identities compared.
TEST_F(Logic, SameFileAsksForIdentitiesOnlyWhereTheFactsAgree) {
  disk.put("C:\\WORK\\a.bin", "abc");
  disk.put("C:\\WORK\\b.bin", "abcd");
  disk.put("C:\\WORK\\c.bin", "abc");
  disk.link("C:\\WORK\\a.bin", "C:\\WORK\\l.bin");
  struct Case {
    const char *other;
    VMBool same;
    long opens;
  } cases[] = {{"b.bin", 0, 0}, {"c.bin", 0, 0}, {"l.bin", 1, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.other);
    FileSpec a = native("C:\\WORK\\a.bin"), other = native(std::string("C:\\WORK\\") + c.other);
    disk.failNth("", 0);
    EXPECT_EQ(fmSameFile(&a, &other), c.same);
    EXPECT_EQ(disk.callsOf["openFile"], c.opens);
  }
}

// One file that another program writes between the queries of its two
// names shows them other facts: they prove nothing then, and the
// identities answer.
TEST_F(Logic, AFileWrittenMeanwhileIsStillOneFile) {
  disk.put("C:\\WORK\\a.bin", "abc");
  disk.link("C:\\WORK\\a.bin", "C:\\WORK\\l.bin");
  disk.beforeCall = [&](const char *op) {  // before the second name's query
    if (op == std::string("attributeFacts") && disk.callsOf[op] == 1) {
      disk.advance(5);
      disk.otherProgramWrites("C:\\WORK\\a.bin", "abcdef");
    }
  };
  FileSpec a = native("C:\\WORK\\a.bin"), l = native("C:\\WORK\\l.bin");
  disk.failNth("", 0);
  EXPECT_EQ(fmSameFile(&a, &l), 1);
}

}  // namespace
}  // namespace qelvm::test
