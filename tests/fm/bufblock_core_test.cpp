// The buffering core over a recording fake file: which transfers reach the
// file system and with what bytes, the block table, the read buffers'
// victims, memory failures, and failed write-outs reported by the
// operation that triggered them.
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "fm/bufblock_core.h"
#include "os/error.h"
#include "support/status.h"

namespace qelvm::fm {
namespace {

// ---- A recording file system and layer memory ---------------------------

constexpr VMError kAccessDenied = os::kErrorAccessDenied;  // a platform failure passed through

struct Write {
  VMDWord pos;
  std::vector<VMByte> bytes;
};

struct Fake {
  std::vector<VMByte> file;
  std::vector<Write> writes;
  int reads = 0;
  struct Fill {
    VMDWord pos, got;
  };
  std::vector<Fill> fills;  // the fills that delivered, in order
  bool readsAhead = false;  // whether the fills may read ahead
  int eofQueries = 0;
  VMError failNextWrite = VME_OK;
  VMError failNextRead = VME_OK;
  VMError failNextEOF = VME_OK;  // the length query loses the file
  FMBufFSParms record = {1, 1, {}};
  bool hasRecord = true;
  int liveAllocs = 0;
  int allocsUntilFailure = -1;  // the call that fails (0 = the next), -1 none
};
// The callbacks in BufHost take no context argument, so they reach the current test's Fake through
// this pointer; SetUp sets it before the layer is used.
Fake *g = nullptr;

VMError fakeRead(FileSpec *spec, VMDWord pos, VMWord count, void *dst) {
  ++g->reads;
  if (VMError e = g->failNextRead) return g->failNextRead = VME_OK, e;
  // Testing pos first keeps size - pos from wrapping below zero. With 100 bytes, pos 90 and count
  // 20 give 20 > 10 and VME_TRANSFER: the fake never shortens a read, so a partial delivery must
  // come from the layer.
  if (!count || pos > g->file.size() || count > g->file.size() - pos) return VME_TRANSFER;
  std::memcpy(dst, g->file.data() + pos, count);
  spec->curPos = pos + count;
  return VME_OK;
}

VMError fakeWrite(FileSpec *spec, VMDWord pos, VMWord count, const void *src) {
  const auto *in = static_cast<const VMByte *>(src);
  g->writes.push_back({pos, std::vector<VMByte>(in, in + count)});
  if (VMError e = g->failNextWrite) return g->failNextWrite = VME_OK, e;
  // A write past the end fills the gap with zeros, while fmSetEOF pads with spaces, so the two
  // ways of growing stay distinguishable.
  if (g->file.size() < pos + count) g->file.resize(pos + count, 0);
  std::memcpy(g->file.data() + pos, in, count);
  spec->curPos = pos + count;
  return VME_OK;
}

// A read buffer's fill: as far as the file's end (asked first), in one
// read, which the log keeps (where and how much it delivered).
VMDWord lengthOf(FileSpec *spec);
VMError fakeFill(FileSpec *spec, VMDWord pos, VMDWord count, void *dst, VMDWord *got) {
  const VMDWord toEnd = lengthOf(spec) - pos;  // huge when pos is past the end
  *got = toEnd < count ? toEnd : count;
  ++g->reads;
  if (VMError e = g->failNextRead) return g->failNextRead = VME_OK, e;
  if (!*got) return VME_TRANSFER;
  std::memcpy(dst, g->file.data() + pos, *got);
  g->fills.push_back({pos, *got});
  return VME_OK;
}

// As FMGetEOF: the pending end first, else the file system's.
VMDWord fakeEOF(FileSpec *spec, VMError *lost) {
  ++g->eofQueries;
  if (VMError e = g->failNextEOF) {
    g->failNextEOF = VME_OK;
    spec->flags &= ~FSF_OPEN;
    *lost = e;
    return 0;
  }
  VMDWord len = bufPendingEOF(spec);
  if (!len) len = static_cast<VMDWord>(g->file.size());
  spec->curPos = len;
  return len;
}

VMDWord lengthOf(FileSpec *spec) {
  VMError lost = VME_OK;
  return fakeEOF(spec, &lost);
}

// As the file manager's native files: others may write one shared for
// writing or detached.
bool fakeOthersMayWrite(const FileSpec *spec) {
  return spec->fsId == FS_NATIVE && (spec->flags & (FSF_SHAREWRITE | FSF_DETACHED));
}

bool fakeReadsAhead(const FileSpec *) { return g->readsAhead; }

bool fakeRecord(VMShort, FMBufFSParms *out) {
  if (g->hasRecord) *out = g->record;
  return g->hasRecord;
}

void *fakeAlloc(VMDWord size, bool zero) {
  // Counts down to one failure: with 2, two calls succeed, the third returns null and leaves -1,
  // after which calls succeed again.
  if (g->allocsUntilFailure >= 0 && g->allocsUntilFailure-- == 0) return nullptr;
  // malloc(0) may return null, which the layer would take for a failure, so at least one byte is
  // asked for.
  void *p = std::malloc(size ? size : 1);
  // Memory not asked for as zeroed is filled with 0xa5, so code that relies on fresh memory being
  // zero shows up.
  std::memset(p, zero ? 0 : 0xa5, size);
  ++g->liveAllocs;
  return p;
}

void fakeFree(void *p) {
  std::free(p);
  --g->liveAllocs;
}

const BufHost kFake = {fakeFill,       fakeWrite,  fakeEOF,   fakeOthersMayWrite,
                       fakeReadsAhead, fakeRecord, fakeAlloc, fakeFree};

// ---- The file manager's operations with the layer's steps in them -------

VMError fmWrite(FileSpec *spec, VMDWord pos, VMWord count, const void *src) {
  VMError status = VME_OK;
  if (spec->bufSlot) {
    if (bufWriteCheck(kFake, spec, count, &status)) return bufWrite(kFake, spec, pos, count, src);
    if (status) return status;
  }
  return fakeWrite(spec, pos, count, src);
}

// As the read core: a read one buffer holds first, then the two halves.
VMError fmRead(FileSpec *spec, VMDWord pos, VMWord count, void *dst) {
  VMError status = VME_OK;
  if (spec->bufSlot) {
    if (bufHit(spec, pos, count, dst)) return VME_OK;
    if (bufReadCheck(kFake, spec, count, &status)) {
      status = bufRead(kFake, spec, pos, count, dst);
      if (status == VME_OK || status == VME_EOF) return status;
    } else if (status) {
      return status;
    }
  }
  return fakeRead(spec, pos, count, dst);
}

VMError fmSetEOF(FileSpec *spec, VMDWord length) {
  if (spec->bufSlot)
    if (VMError status = bufOnSetEOF(kFake, spec, length)) return status;
  g->file.resize(length, ' ');
  spec->curPos = length;
  return VME_OK;
}

// The blocks the layer holds: those the numbers 1..255 of the table name.
int liveBlocks() {
  int live = 0;
  for (unsigned n = 1; n < 256; ++n) {
    FileSpec probe = {};
    probe.bufSlot = static_cast<VMByte>(n);
    if (bufBlockOf(&probe)) ++live;
  }
  return live;
}

// Consecutive values from first, wrapping at 256, so a byte tells its offset: bytes(20, 333 % 256)
// starts at 77, the value at offset 333 of bytes(1000, 0).
std::vector<VMByte> bytes(VMDWord count, VMByte first) {
  std::vector<VMByte> v(count);
  for (VMDWord i = 0; i < count; ++i) v[i] = static_cast<VMByte>(first + i);
  return v;
}

class BufCore : public ::testing::Test {
 protected:
  void SetUp() override {
    g = &fake;
    std::memset(&spec, 0, sizeof spec);
    spec.flags = FSF_OPEN | FSF_WRITE;
  }
  void TearDown() override {
    for (FileSpec &s : extra) bufOnClose(kFake, &s);
    bufOnClose(kFake, &spec);
    EXPECT_EQ(fake.liveAllocs, 0) << "layer memory left allocated";
    EXPECT_EQ(liveBlocks(), 0);
  }
  // Buffers spec as asked (the file being open, they are allocated now).
  void buffer(VMDWord writeSize, VMDWord readSize, VMWord readCount) {
    FMBufReqParms req = {writeSize, readSize, readCount, 0};
    ASSERT_STATUS(bufRequestBuffering(kFake, &spec, &req), VME_OK);
  }
  const FMBufBlock *block() const { return bufBlockOf(&spec); }

  Fake fake;
  FileSpec spec;
  std::vector<FileSpec> extra;
};

// ---- Write-behind ----------------------------------------------------------

TEST_F(BufCore, ContinuingWritesReachTheFileAsOneRun) {
  buffer(512, 0, 0);
  const auto data = bytes(20, 1);
  EXPECT_STATUS(fmWrite(&spec, 0, 10, data.data()), VME_OK);
  EXPECT_STATUS(fmWrite(&spec, 10, 10, data.data() + 10), VME_OK);
  EXPECT_EQ(spec.curPos, 20u);
  EXPECT_TRUE(fake.writes.empty());

  // A write elsewhere (here inside the run) writes the run out first.
  const auto later = bytes(10, 0x80);
  EXPECT_STATUS(fmWrite(&spec, 5, 10, later.data()), VME_OK);
  ASSERT_EQ(fake.writes.size(), 1u);
  EXPECT_EQ(fake.writes[0].pos, 0u);
  EXPECT_EQ(fake.writes[0].bytes, data);

  EXPECT_STATUS(bufSync(kFake, &spec, kBufSyncWrite), VME_OK);
  ASSERT_EQ(fake.writes.size(), 2u);
  EXPECT_EQ(fake.writes[1].pos, 5u);
  EXPECT_EQ(fake.writes[1].bytes, later);
}

TEST_F(BufCore, SequentialWriterWritesOncePerFullBuffer) {
  buffer(64, 0, 0);
  const auto data = bytes(200, 0);
  for (VMDWord pos = 0; pos < 200; pos += 10)
    ASSERT_STATUS(fmWrite(&spec, pos, 10, data.data() + pos), VME_OK);
  ASSERT_EQ(fake.writes.size(), 3u);  // 64, 64, 64; 8 bytes still pending
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fake.writes[i].pos, 64u * i);
    EXPECT_EQ(fake.writes[i].bytes,
              std::vector<VMByte>(data.begin() + 64 * i, data.begin() + 64 * (i + 1)));
  }
  bufOnClose(kFake, &spec);
  EXPECT_EQ(fake.file, data);
}

TEST_F(BufCore, SequentialWriterAsksForTheLengthOncePerRunUnlessOthersMayWrite) {
  struct Case {
    VMShort fsId;
    VMByte flags;
    int queries;
  } cases[] = {
      {FS_NATIVE, 0, 1},
      {3, FSF_SHAREWRITE, 1},
      {FS_NATIVE, FSF_SHAREWRITE, 10},
      {FS_NATIVE, FSF_DETACHED, 10},
  };
  const auto data = bytes(100, 0);
  for (const Case &c : cases) {
    spec.fsId = c.fsId;
    spec.flags = FSF_OPEN | FSF_WRITE | c.flags;
    buffer(512, 0, 0);
    fake.eofQueries = 0;
    for (VMDWord pos = 0; pos < 100; pos += 10)
      ASSERT_STATUS(fmWrite(&spec, pos, 10, data.data() + pos), VME_OK);
    EXPECT_EQ(fake.eofQueries, c.queries) << c.fsId << " " << int(c.flags);
    EXPECT_EQ(bufPendingEOF(&spec), 100u);
    bufOnClose(kFake, &spec);
  }
}

TEST_F(BufCore, WritesOfTheBufferSizeOrEmptyGoStraightThroughAfterTheRun) {
  buffer(32, 0, 0);
  const auto data = bytes(40, 0);
  struct Case {
    VMWord count;
  } cases[] = {{32}, {40}, {0}};
  for (const Case &c : cases) {
    fake.writes.clear();
    // The small write at 100 leaves a run waiting, so the order of the two recorded writes shows
    // that it goes out before the direct one.
    ASSERT_STATUS(fmWrite(&spec, 100, 4, data.data()), VME_OK);  // pending
    ASSERT_STATUS(fmWrite(&spec, 0, c.count, data.data()), VME_OK);
    ASSERT_EQ(fake.writes.size(), 2u) << c.count;
    EXPECT_EQ(fake.writes[0].pos, 100u);
    EXPECT_EQ(fake.writes[1].bytes.size(), c.count);
  }
}

TEST_F(BufCore, EndOfFileIncludesARunPendingPastIt) {
  fake.file = bytes(100, 0);
  buffer(512, 0, 0);
  const auto data = bytes(30, 7);
  ASSERT_STATUS(fmWrite(&spec, 90, 30, data.data()), VME_OK);  // reaches 120
  EXPECT_EQ(bufPendingEOF(&spec), 120u);
  EXPECT_EQ(lengthOf(&spec), 120u);
  EXPECT_EQ(fake.file.size(), 100u);
  ASSERT_STATUS(bufSync(kFake, &spec, kBufSyncWrite), VME_OK);
  EXPECT_EQ(bufPendingEOF(&spec), 0u);
  EXPECT_EQ(lengthOf(&spec), 120u);

  ASSERT_STATUS(fmWrite(&spec, 10, 5, data.data()), VME_OK);  // within the file
  EXPECT_EQ(bufPendingEOF(&spec), 0u);
}

TEST_F(BufCore, LengthChangeBelowTheRunWritesItOutFirst) {
  fake.file = bytes(100, 0);
  buffer(512, 0, 0);
  const auto data = bytes(20, 0x40);
  ASSERT_STATUS(fmWrite(&spec, 100, 20, data.data()), VME_OK);  // pending 100..120

  // To or beyond the run's end: the run stays pending, the file system's
  // end is the file's again.
  ASSERT_STATUS(fmSetEOF(&spec, 120), VME_OK);
  EXPECT_TRUE(fake.writes.empty());
  EXPECT_EQ(bufPendingEOF(&spec), 0u);

  ASSERT_STATUS(fmSetEOF(&spec, 110), VME_OK);
  ASSERT_EQ(fake.writes.size(), 1u);
  EXPECT_EQ(fake.writes[0].bytes, data);
  EXPECT_EQ(fake.file.size(), 110u);
  EXPECT_EQ(fake.file[109], 0x40 + 9);
}

// ---- Read buffers -------------------------------------------------------------

TEST_F(BufCore, ReadsFillFromTheRequestedPositionAndHitAfterwards) {
  fake.file = bytes(1000, 0);
  buffer(0, 100, 1);
  std::vector<VMByte> out(33, 0xa5);
  ASSERT_STATUS(fmRead(&spec, 333, 20, out.data()), VME_OK);
  EXPECT_EQ(std::vector<VMByte>(out.begin(), out.begin() + 20), bytes(20, 333 % 256));
  EXPECT_EQ(out[20], 0xa5);
  EXPECT_EQ(spec.curPos, 353u);
  const FMBufReadBuffer *buf = bufReadBuffers(block());
  EXPECT_EQ(buf->start, 333u);  // not aligned to anything
  EXPECT_EQ(buf->end, 433u);

  const int reads = fake.reads;
  ASSERT_STATUS(fmRead(&spec, 400, 33, out.data()), VME_OK);  // last byte 432: a hit
  EXPECT_EQ(fake.reads, reads);
  EXPECT_EQ(out[32], static_cast<VMByte>(432));
  ASSERT_STATUS(fmRead(&spec, 420, 20, out.data()), VME_OK);  // crosses 433: refill at 433
  EXPECT_EQ(std::vector<VMByte>(out.begin(), out.begin() + 20), bytes(20, 420 % 256));
  EXPECT_EQ(bufReadBuffers(block())->start, 433u);
}

TEST_F(BufCore, ReadCrossingTheEndDeliversUpToItAndReports98) {
  fake.file = bytes(100, 0);
  buffer(0, 64, 2);
  std::vector<VMByte> out(30, 0xa5);
  // fakeRead refuses a range that crosses the end, so VME_EOF and the 10 delivered bytes, 90 to
  // 99, must come from the layer. The position stops at 100 and out[10] keeps its filler.
  EXPECT_STATUS(fmRead(&spec, 90, 30, out.data()), VME_EOF);
  EXPECT_EQ(spec.curPos, 100u);
  EXPECT_EQ(std::vector<VMByte>(out.begin(), out.begin() + 10), bytes(10, 90));
  EXPECT_EQ(out[10], 0xa5);
}

TEST_F(BufCore, ReadsOfZeroOrOfTheBufferSizeBypassTheBuffers) {
  fake.file = bytes(100, 0);
  buffer(16, 32, 1);
  std::vector<VMByte> out(32, 0xa5);
  for (VMWord count : {VMWord(0), VMWord(32)}) {
    ASSERT_STATUS(fmWrite(&spec, 50, 2, out.data()), VME_OK);  // pending
    fake.writes.clear();
    VMError status = VME_OK;
    EXPECT_FALSE(bufReadCheck(kFake, &spec, count, &status)) << count;
    EXPECT_EQ(fake.writes.size(), 1u) << "the run goes out before any read";
  }
}

TEST_F(BufCore, VictimIsTheBufferUsedLongestAgo) {
  fake.file = bytes(1000, 0);
  buffer(0, 50, 3);
  VMByte out[10];
  for (VMDWord pos : {0u, 100u, 200u}) ASSERT_STATUS(fmRead(&spec, pos, 10, out), VME_OK);
  ASSERT_STATUS(fmRead(&spec, 0, 10, out), VME_OK);    // 0 is now the newest
  ASSERT_STATUS(fmRead(&spec, 300, 10, out), VME_OK);  // evicts 100, the oldest
  const int reads = fake.reads;
  for (VMDWord pos : {0u, 200u, 300u}) ASSERT_STATUS(fmRead(&spec, pos, 10, out), VME_OK);
  EXPECT_EQ(fake.reads, reads);
  ASSERT_STATUS(fmRead(&spec, 100, 10, out), VME_OK);
  EXPECT_EQ(fake.reads, reads + 1);
}

TEST_F(BufCore, WhenTheClockRunsOutTheOrderFallsBackToIndexOrder) {
  fake.file = bytes(1000, 0);
  buffer(0, 50, 3);
  VMByte out[10];
  // Fills go to the invalid buffers from the last: 0 -> [2], 100 -> [1],
  // 200 -> [0], stamped 0xFFFF, 0xFFFE, 0xFFFD.
  for (VMDWord pos : {0u, 100u, 200u}) ASSERT_STATUS(fmRead(&spec, pos, 10, out), VME_OK);
  EXPECT_EQ(block()->lruClock, 0xFFFC);
  while (block()->lruClock) ASSERT_STATUS(fmRead(&spec, 0, 10, out), VME_OK);
  const FMBufReadBuffer *bufs = bufReadBuffers(block());
  EXPECT_EQ(bufs[2].stamp, 1);

  ASSERT_STATUS(fmRead(&spec, 0, 10, out), VME_OK);  // restamps by index, no stamp of its own
  EXPECT_EQ(bufs[2].stamp, 0xFFFF);
  EXPECT_EQ(bufs[1].stamp, 0xFFFE);
  EXPECT_EQ(bufs[0].stamp, 0xFFFD);
  EXPECT_EQ(block()->lruClock, 0xFFFC);

  ASSERT_STATUS(fmRead(&spec, 300, 10, out), VME_OK);  // evicts [2], the newest in use
  EXPECT_EQ(bufs[2].start, 300u);
}

TEST_F(BufCore, WritesDropTheReadBuffers) {
  fake.file = bytes(100, 0);
  buffer(0, 50, 1);
  VMByte out[10];
  ASSERT_STATUS(fmRead(&spec, 0, 10, out), VME_OK);
  const VMByte fresh[4] = {9, 9, 9, 9};
  ASSERT_STATUS(fmWrite(&spec, 2, 4, fresh), VME_OK);  // unbuffered write (no write buffer)
  ASSERT_STATUS(fmRead(&spec, 0, 10, out), VME_OK);
  EXPECT_EQ(out[2], 9);
}

// The buffers are found through an index and a use order, not by walking
// them: the buffer that serves, the victim and every stamp must be what a
// scan of all descriptors from the last to the first gives (the highest
// index holding the position; the first invalid buffer from the last,
// else the largest stamp).  A model that scans runs beside the layer
// through overlapping reads, writes that drop the buffers and several
// roll-overs of the clock, and the descriptors must agree after each read.
//
// Where the fills may read ahead, a fill that delivers more than a buffer
// stands for the misses a reader going on would make next: the model takes
// the victim for each buffer's worth in turn (each counting as filled
// once taken), then stamps them as filled, the first, which serves the
// read, last.  A share of the reads there goes on where the last ended,
// so that such fills are common.
TEST_F(BufCore, BuffersAreFoundAsAScanFromTheLastWouldFindThem) {
  struct Case {
    bool readsAhead;
    unsigned goesOnOneIn;  // 0: every position at random
  } cases[] = {{false, 0}, {true, 3}};
  fake.file = bytes(3000, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.readsAhead);
    fake.readsAhead = c.readsAhead;
    bufOnClose(kFake, &spec);
    constexpr VMWord kCount = 7;
    constexpr VMDWord kSize = 40;
    buffer(0, kSize, kCount);
    struct Model {
      VMDWord start = 0, end = 0;
      bool valid = false;
      VMWord stamp = 0xFFFF;
    } model[kCount];
    VMWord clock = 0xFFFF;
    auto stampOf = [&](int i) {
      if (clock) {
        model[i].stamp = clock--;
        return;
      }
      clock = 0xFFFF;
      for (int j = kCount; j-- > 0;) model[j].stamp = clock--;
    };
    const FMBufReadBuffer *bufs = bufReadBuffers(block());
    unsigned x = 1;
    int aheadFills = 0;
    VMByte out[39];
    for (int op = 0; op < 150000; ++op) {
      x = x * 1103515245u + 12345u;
      VMDWord pos = (x >> 8) % 400;  // a small span: buffers overlap, hits are common
      if (c.goesOnOneIn && (x >> 12) % c.goesOnOneIn == 0 && spec.curPos < 2900) pos = spec.curPos;
      const VMWord count = static_cast<VMWord>(1 + (x >> 20) % 39);
      if ((x >> 4) % 997 == 0) {
        ASSERT_STATUS(fmWrite(&spec, pos, 1, out), VME_OK);  // drops every read buffer
        for (Model &m : model) m.valid = false;
        continue;
      }
      fake.fills.clear();
      ASSERT_STATUS(fmRead(&spec, pos, count, out), VME_OK);
      ASSERT_EQ(std::memcmp(out, fake.file.data() + pos, count), 0) << "op " << op;
      // The model serves the same read.
      VMDWord at = pos, left = count;
      while (left) {
        int hit = -1;
        for (int i = kCount; i-- > 0 && hit < 0;)
          if (model[i].valid && model[i].start <= at && at < model[i].end) hit = i;
        if (hit < 0) {
          ASSERT_EQ(fake.fills.size(), 1u) << "op " << op;
          ASSERT_EQ(fake.fills[0].pos, at) << "op " << op;
          const VMDWord buffers = (fake.fills[0].got + kSize - 1) / kSize;
          ASSERT_TRUE(buffers == 1 || c.readsAhead) << "op " << op;
          aheadFills += buffers > 1;
          bool taken[kCount] = {};
          std::vector<int> order;
          for (VMDWord k = 0; k < buffers; ++k) {
            int v = -1;
            for (int i = kCount; i-- > 0 && v < 0;)
              if (!taken[i] && !model[i].valid) v = i;
            if (v < 0) {
              for (int j = kCount; j-- > 0;)  // the largest stamp, the highest index among equals
                if (!taken[j] && (v < 0 || model[j].stamp > model[v].stamp)) v = j;
            }
            ASSERT_EQ(bufs[v].start, at + k * kSize)
                << "op " << op << ": buffer " << k << " of the fill is buffer " << v;
            taken[v] = true;
            order.push_back(v);
          }
          std::rotate(order.begin(), order.begin() + 1, order.end());  // the first last
          for (int v : order) {
            model[v] = {bufs[v].start, bufs[v].end, true, model[v].stamp};
            stampOf(v);
          }
          break;
        }
        stampOf(hit);
        const VMDWord n = std::min(left, model[hit].end - at);
        at += n;
        left -= n;
      }
      for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(bool(bufs[i].valid), model[i].valid) << "op " << op << " buffer " << i;
        ASSERT_EQ(bufs[i].stamp, model[i].stamp) << "op " << op << " buffer " << i;
        if (model[i].valid) {
          ASSERT_EQ(bufs[i].start, model[i].start) << "op " << op << " buffer " << i;
          ASSERT_EQ(bufs[i].end, model[i].end) << "op " << op << " buffer " << i;
        }
      }
      ASSERT_EQ(block()->lruClock, clock) << "op " << op;
    }
    EXPECT_EQ(aheadFills > 1000, c.readsAhead) << aheadFills << " fills read ahead";
  }
}

// A sequential reader: where the fills may read ahead, a fill takes as
// many buffers as the reader went through on the last one, twice as many
// each time up to all four (the third fill takes one: the buffer the
// scan would take next lies elsewhere in memory); where they may not, one
// fill a buffer.  Either way every byte is the file's, and what lies
// beyond the end of the file fills no buffer.
TEST_F(BufCore, ASequentialReaderFillsSeveralBuffersAtOnceWhereTheFillsMayReadAhead) {
  std::vector<VMDWord> ahead = {64, 128, 64};
  ahead.insert(ahead.end(), 14, 256);
  ahead.push_back(100);  // two buffers' worth: the other two stay invalid
  std::vector<VMDWord> one(61, 64);
  one.push_back(36);
  struct Case {
    bool readsAhead;
    std::vector<VMDWord> fills;  // the bytes each fill delivered
  } cases[] = {{false, one}, {true, ahead}};
  fake.file = bytes(3940, 7);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.readsAhead);
    fake.readsAhead = c.readsAhead;
    fake.fills.clear();
    bufOnClose(kFake, &spec);
    buffer(0, 64, 4);
    VMByte out[16];
    for (VMDWord pos = 0; pos + 16 <= fake.file.size(); pos += 16) {
      ASSERT_STATUS(fmRead(&spec, pos, 16, out), VME_OK) << pos;
      ASSERT_EQ(std::memcmp(out, fake.file.data() + pos, 16), 0) << pos;
    }
    std::vector<VMDWord> got;
    for (const Fake::Fill &f : fake.fills) got.push_back(f.got);
    EXPECT_EQ(got, c.fills);
    int valid = 0;
    for (const FMBufReadBuffer *b = bufReadBuffers(block()), *e = b + 4; b < e; ++b) {
      EXPECT_TRUE(!b->valid || (b->end > b->start && b->end <= fake.file.size()));
      valid += b->valid != 0;
    }
    EXPECT_EQ(valid, c.readsAhead ? 2 : 4);
  }
}

// ---- Blocks and the table -------------------------------------------------------

TEST_F(BufCore, BlocksAreMadeAsTheRequestOrTheDefaultsSay) {
  struct Case {
    FMBufFSParms record;
    bool explicitRequest;
    FMBufReqParms request;
    VMError status;
    bool block;
    VMDWord writeSize, readSize;
    VMWord readCount;
  } cases[] = {
      {{1, 0, {}}, true, {0, 0, 0, 0}, VME_OK, true, 0, 0, 0},
      {{1, 1, {}}, true, {0, 100, 0, 0}, VME_OK, true, 0, 100, 1},
      {{1, 1, {}}, true, {0, 0, 5, 0}, VME_OK, true, 0, 0, 0},
      {{0, 1, {}}, true, {70000, 80000, 2, 0}, VME_OK, true, 65535, 65535, 2},
      {{1, 1, {}}, true, {0, 10, 5000, 0}, VME_OK, true, 0, 10, 3636},
      {{0, 0, {}}, true, {512, 0, 0, 0}, VME_NOMEM, false, 0, 0, 0},
      {{1, 0, {256, 0, 0, 0}}, false, {}, VME_OK, true, 256, 0, 0},
      {{1, 0, {}}, false, {}, VME_NOMEM, false, 0, 0, 0},
  };
  spec.flags = 0;  // not open: blocks without buffers
  for (const Case &c : cases) {
    fake.record = c.record;
    EXPECT_STATUS(bufRequestBuffering(kFake, &spec, c.explicitRequest ? &c.request : nullptr),
                  c.status);
    ASSERT_EQ(block() != nullptr, c.block);
    if (!block()) continue;
    EXPECT_EQ(block()->writeSize, c.writeSize);
    EXPECT_EQ(block()->readSize, c.readSize);
    EXPECT_EQ(block()->readCount, c.readCount);
    const FMBufReqParms kept = c.explicitRequest ? c.request : FMBufReqParms{};
    EXPECT_EQ(std::memcmp(&block()->request, &kept, sizeof kept), 0);
    bufOnClose(kFake, &spec);
  }
  fake.hasRecord = false;
  EXPECT_STATUS(bufRequestBuffering(kFake, &spec, nullptr), VME_NOLOCK);
}

TEST_F(BufCore, AnEqualOrNullRequestKeepsTheBlockAnOtherReplacesIt) {
  fake.record = {1, 1, {64, 0, 0, 0}};
  ASSERT_TRUE(bufOnOpen(kFake, &spec));  // from the defaults: request all zero
  const VMByte number = spec.bufSlot;
  const FMBufReqParms zero = {}, other = {64, 0, 0, 1};
  EXPECT_STATUS(bufRequestBuffering(kFake, &spec, &zero), VME_OK);
  EXPECT_STATUS(bufRequestBuffering(kFake, &spec, nullptr), VME_OK);
  EXPECT_EQ(spec.bufSlot, number);
  EXPECT_EQ(block()->writeSize, 64u);
  EXPECT_STATUS(bufRequestBuffering(kFake, &spec, &other), VME_OK);
  EXPECT_EQ(VMDWord{block()->request.reserved}, 1u);
}

TEST_F(BufCore, TableHoldsAtMost255BlocksNumberedNextFit) {
  extra.resize(256);
  const FMBufReqParms req = {};
  for (int i = 0; i < 255; ++i) {
    std::memset(&extra[i], 0, sizeof(FileSpec));
    ASSERT_STATUS(bufRequestBuffering(kFake, &extra[i], &req), VME_OK);
    ASSERT_EQ(extra[i].bufSlot, i + 1);
  }
  std::memset(&extra[255], 0, sizeof(FileSpec));
  EXPECT_STATUS(bufRequestBuffering(kFake, &extra[255], &req), VME_NOMEM);
  EXPECT_EQ(extra[255].bufSlot, 0);
  fake.record.dflt.writeSize = 16;
  EXPECT_FALSE(bufOnOpen(kFake, &extra[255]));
  EXPECT_EQ(extra[255].bufSlot, 0);

  // Freed numbers are handed out after the last one given, wrapping.
  bufOnClose(kFake, &extra[6]);    // frees 7
  bufOnClose(kFake, &extra[199]);  // frees 200
  ASSERT_STATUS(bufRequestBuffering(kFake, &extra[255], &req), VME_OK);
  EXPECT_EQ(extra[255].bufSlot, 7);
  ASSERT_STATUS(bufRequestBuffering(kFake, &extra[6], &req), VME_OK);
  EXPECT_EQ(extra[6].bufSlot, 200);
}

TEST_F(BufCore, LackOfMemoryOnlyLessensTheBuffering) {
  // Fail each allocation in turn: the open never fails, the file works,
  // and everything is freed at close.
  fake.record = {1, 1, {32, 16, 3, 0}};
  const auto data = bytes(40, 0);
  for (int n = 0; n < 6; ++n) {
    fake.file = data;
    fake.allocsUntilFailure = n;
    bufOnOpen(kFake, &spec);
    fake.allocsUntilFailure = -1;
    VMByte out[8];
    ASSERT_STATUS(fmWrite(&spec, 40, 8, data.data()), VME_OK) << n;
    ASSERT_STATUS(fmRead(&spec, 36, 8, out), VME_OK) << n;
    EXPECT_EQ(std::memcmp(out, data.data() + 36, 4), 0);
    EXPECT_EQ(std::memcmp(out + 4, data.data(), 4), 0);
    bufOnClose(kFake, &spec);
    EXPECT_EQ(fake.liveAllocs, 0) << n;
  }
}

TEST_F(BufCore, ASecondAllocationKeepsTheBuffersItHas) {
  fake.record = {1, 1, {32, 16, 2, 0}};
  ASSERT_TRUE(bufOnOpen(kFake, &spec));
  const int allocs = fake.liveAllocs;
  const VMByte *writeBuf = block()->writeBuf;
  ASSERT_TRUE(bufOnOpen(kFake, &spec));
  EXPECT_EQ(fake.liveAllocs, allocs);
  EXPECT_EQ(block()->writeBuf, writeBuf);
}

TEST_F(BufCore, NothingCarriesOverFromAnOpeningThatEndedWithoutClose) {
  fake.file = bytes(100, 0);
  buffer(32, 16, 1);
  VMByte out[8];
  const VMByte data[4] = {1, 2, 3, 4};
  // A failure closes the file (FSF_OPEN cleared) and FMClose then has
  // nothing to do; the next open finds the block as it was left.
  ASSERT_STATUS(fmRead(&spec, 0, 8, out), VME_OK);
  spec.flags &= ~FSF_OPEN;
  ASSERT_TRUE(bufOnOpen(kFake, &spec));
  spec.flags |= FSF_OPEN;
  EXPECT_FALSE(bufReadBuffers(block())->valid);

  ASSERT_STATUS(fmWrite(&spec, 50, 4, data), VME_OK);
  spec.flags &= ~FSF_OPEN;
  ASSERT_STATUS(fmWrite(&spec, 60, 4, data), VME_OK);  // closed: straight through
  ASSERT_EQ(fake.writes.size(), 1u);
  EXPECT_EQ(fake.writes[0].pos, 60u);
  ASSERT_TRUE(bufOnOpen(kFake, &spec));
  spec.flags |= FSF_OPEN;
  EXPECT_STATUS(bufSync(kFake, &spec, kBufSyncWrite), VME_OK);
  EXPECT_EQ(fake.writes.size(), 1u);
}

// ---- Failed write-outs are reported by the call that made them --------------

TEST_F(BufCore, FailedWriteOutIsTheTriggeringCallsResult) {
  struct Case {
    const char *trigger;
    VMError (*run)(FileSpec *);
  } cases[] = {
      {"read",
       [](FileSpec *s) {
         VMByte b[4];
         return fmRead(s, 0, 4, b);
       }},
      {"direct write",
       [](FileSpec *s) {
         VMByte b[64] = {};
         return fmWrite(s, 0, 64, b);
       }},
      {"write elsewhere",
       [](FileSpec *s) {
         VMByte b[4] = {};
         return fmWrite(s, 0, 4, b);
       }},
      {"shorter length", [](FileSpec *s) { return fmSetEOF(s, 10); }},
      {"sync", [](FileSpec *s) { return bufSync(kFake, s, kBufSyncWrite); }},
      {"request", [](FileSpec *s) { return bufRequestBuffering(kFake, s, nullptr); }},
  };
  fake.file = bytes(100, 0);
  buffer(32, 16, 1);
  const auto data = bytes(8, 0x30);
  for (const Case &c : cases) {
    ASSERT_STATUS(fmWrite(&spec, 20, 8, data.data()), VME_OK);
    fake.failNextWrite = VME_DISKFULL;
    fake.writes.clear();
    EXPECT_STATUS(c.run(&spec), VME_DISKFULL) << c.trigger;
    ASSERT_EQ(fake.writes.size(), 1u) << c.trigger << ": the call does not go on";
    EXPECT_EQ(fake.writes[0].bytes, data) << c.trigger;
    // The run is given up once reported: it is never written again.
    fake.writes.clear();
    EXPECT_STATUS(bufSync(kFake, &spec, kBufSyncWrite), VME_OK);
    for (const Write &w : fake.writes) EXPECT_NE(w.bytes, data) << c.trigger;
  }
}

TEST_F(BufCore, LengthQueryThatLosesTheFileFailsTheWrite) {
  buffer(512, 0, 0);
  const auto data = bytes(10, 1);
  fake.failNextEOF = VME_CHANGED;
  EXPECT_STATUS(fmWrite(&spec, 0, 10, data.data()), VME_CHANGED);
  EXPECT_FALSE(spec.flags & FSF_OPEN);
  EXPECT_EQ(bufPendingEOF(&spec), 0u);
  spec.flags |= FSF_OPEN;
  EXPECT_STATUS(bufSync(kFake, &spec, kBufSyncWrite), VME_OK);
  EXPECT_TRUE(fake.writes.empty()) << "the run went nowhere and was reported";
}

// A read ahead that fails gives up the buffers it took; the victim's own
// fill then decides the read, as without reading ahead.
TEST_F(BufCore, FailedReadAheadFallsBackToTheVictimsOwnFill) {
  fake.file = bytes(1000, 0);
  fake.readsAhead = true;
  buffer(0, 64, 4);
  VMByte out[16];
  ASSERT_STATUS(fmRead(&spec, 0, 16, out), VME_OK);
  ASSERT_STATUS(fmRead(&spec, 48, 16, out), VME_OK);
  fake.failNextRead = kAccessDenied;  // the read ahead from 64 on
  ASSERT_STATUS(fmRead(&spec, 64, 16, out), VME_OK);
  EXPECT_EQ(std::memcmp(out, fake.file.data() + 64, 16), 0);
  EXPECT_EQ(fake.reads, 3);
  ASSERT_EQ(fake.fills.size(), 2u);
  EXPECT_EQ(fake.fills[1].pos, 64u);
  EXPECT_EQ(fake.fills[1].got, 64u);
  int valid = 0;
  for (const FMBufReadBuffer *b = bufReadBuffers(block()), *e = b + 4; b < e; ++b)
    valid += b->valid != 0;
  EXPECT_EQ(valid, 2);
  for (VMDWord pos = 80; pos < 900; pos += 16) {
    ASSERT_STATUS(fmRead(&spec, pos, 16, out), VME_OK);
    ASSERT_EQ(std::memcmp(out, fake.file.data() + pos, 16), 0) << pos;
  }
}

TEST_F(BufCore, FailedFillLeavesTheBufferInvalid) {
  fake.file = bytes(100, 0);
  buffer(0, 16, 1);
  VMByte out[4];
  fake.failNextRead = kAccessDenied;
  EXPECT_STATUS(bufRead(kFake, &spec, 0, 4, out), kAccessDenied);
  EXPECT_FALSE(bufReadBuffers(block())->valid);
  EXPECT_STATUS(fmRead(&spec, 0, 4, out), VME_OK);
}

}  // namespace
}  // namespace qelvm::fm
