// Memory files through the DLL: building a file in a block and taking it,
// reading a block the host holds, lengths, installation counting, and the
// record after the block is freed.
#include <cstring>

#include <algorithm>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "support/bytes.h"
#include "support/platform.h"
#include "support/status.h"

namespace {

using qelvm::test::blockSizeIs;
using qelvm::test::patternBytes;

using Bytes = std::vector<VMByte>;

// The first `length` bytes of a block whose size blockSizeIs `length` (on
// Windows the block may be larger).
Bytes contentOf(HGLOBAL block, SIZE_T length) {
  EXPECT_TRUE(blockSizeIs(block, length));
  Bytes b(std::min<SIZE_T>(length, GlobalSize(block)));
  if (!b.empty()) {
    std::memcpy(b.data(), GlobalLock(block), b.size());
    GlobalUnlock(block);
  }
  return b;
}

class MemFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_STATUS(MFInstallSFM(&id), VME_OK); }
  void TearDown() override {
    for (HGLOBAL block : blocks) GlobalFree(block);
    MFUninstallSFM();
  }

  // A block the host holds (freed at the end of the test).
  HGLOBAL hostBlock(const Bytes &content) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, content.size());
    if (!content.empty()) {
      std::memcpy(GlobalLock(block), content.data(), content.size());
      GlobalUnlock(block);
    }
    blocks.push_back(block);
    return block;
  }

  // A memory-file FileSpec over block (0: none), filled with 0xa5 first.
  FileSpec specOver(HGLOBAL block) {
    FileSpec spec;
    std::memset(&spec, 0xa5, sizeof spec);
    EXPECT_STATUS(FMCreateSpec(&spec, id, 0, "memory", block), VME_OK);
    return spec;
  }

  VMShort id = -1;
  std::vector<HGLOBAL> blocks;
};

TEST_F(MemFiles, BuildAFileThenTakeItsBlock) {
  FileSpec spec = specOver(nullptr);
  EXPECT_EQ(MF_FIELDS(&spec)->memHandle, 0u);
  ASSERT_STATUS(FMOpenCreate(&spec), VME_OK);
  const Bytes data = patternBytes(20);
  ASSERT_STATUS(FMWrite(&spec, 0, 20, data.data()), VME_OK);
  EXPECT_EQ(FMGetEOF(&spec), 20u);
  EXPECT_EQ(GlobalSize(MFHandle(&spec)), 0u) << "the bytes wait in the write buffer";
  FMClose(&spec);
  HGLOBAL block = MFHandle(&spec);
  ASSERT_NE(block, nullptr);
  blocks.push_back(block);
  // Windows may report a larger size than was asked for a block grown
  // from length 0: the file's bytes begin it, and the file keeps its
  // length when it is opened again.
  const Bytes got = contentOf(block, GlobalSize(block));
  ASSERT_GE(got.size(), 20u);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 20), data);
  ASSERT_STATUS(FMOpen(&spec, FM_MODE_READ), VME_OK);
  EXPECT_EQ(FMGetEOF(&spec), 20u);
  FMClose(&spec);
}

TEST_F(MemFiles, ReadABlockTheHostHolds) {
  const Bytes data = patternBytes(100);
  FileSpec spec = specOver(hostBlock(data));
  ASSERT_STATUS(FMOpen(&spec, FM_MODE_READ), VME_OK);
  EXPECT_EQ(FMGetEOF(&spec), 100u);
  struct Case {
    VMDWord pos;
    VMWord count;
    VMError status;
  } cases[] = {{0, 100, VME_OK},
               {90, 10, VME_OK},
               {95, 10, VME_EOF},
               {100, 0, VME_OK},
               {101, 0, VME_EOF},
               {0xFFFFFFF0u, 0x20, VME_TRANSFER}};  // the read core refuses a wrapping end
  for (const Case &c : cases) {
    Bytes out(c.count + 1, 0xa5);
    EXPECT_STATUS(FMRead(&spec, c.pos, c.count, out.data()), c.status) << c.pos;
    if (c.status) {
      EXPECT_EQ(out, Bytes(c.count + 1, 0xa5)) << "nothing is copied";
    } else {
      EXPECT_EQ(Bytes(out.begin(), out.begin() + c.count),
                Bytes(data.begin() + c.pos, data.begin() + c.pos + c.count));
      EXPECT_EQ(out[c.count], 0xa5);
    }
  }
  FMClose(&spec);
  EXPECT_EQ(contentOf(blocks[0], data.size()), data) << "the block survives close";
}

TEST_F(MemFiles, AnEmptyBlockCannotBeOpened) {
  FileSpec spec = specOver(hostBlock({}));
  EXPECT_STATUS(FMOpen(&spec, FM_MODE_READ), VME_OPEN);
  EXPECT_FALSE(spec.flags & FSF_OPEN);
  EXPECT_EQ(spec.bufSlot, 0) << "the block made for the open is released with it";
}

TEST_F(MemFiles, LengthChangesNeedAFileOpenForWriting) {
  const Bytes data = patternBytes(50);
  struct Case {
    VMDWord mode;
    VMDWord newLength;
    VMError status;
    SIZE_T size;
  } cases[] = {
      {FM_MODE_READ, 10, VME_READONLY, 50},
      {7, 60, VME_READONLY, 50},
      {FM_MODE_WRITE, 37, VME_OK, 37},
      {FM_MODE_SHAREWRITE, 64, VME_OK, 64},
      {FM_MODE_WRITE, 50, VME_OK, 50},
      {FM_MODE_WRITE, 0xF0000000u, VME_DISKFULL, 50},  // no block of 3.75 GiB in 32 bits
  };
  for (const Case &c : cases) {
    FileSpec spec = specOver(hostBlock(data));
    ASSERT_STATUS(FMOpen(&spec, c.mode), VME_OK);
    EXPECT_STATUS(FMSetEOF(&spec, c.newLength), c.status) << c.mode << " " << c.newLength;
    FMClose(&spec);
    blocks.back() = MFHandle(&spec);  // a resize may give a new handle
    const Bytes kept = contentOf(blocks.back(), c.size);
    const std::size_t same = std::min<std::size_t>(c.size, 50);
    EXPECT_EQ(Bytes(kept.begin(), kept.begin() + same), Bytes(data.begin(), data.begin() + same));
  }
}

TEST_F(MemFiles, WritesToAFileOpenForReadingFailAtOnce) {
  const Bytes data = patternBytes(50);
  FileSpec spec = specOver(hostBlock(data));
  ASSERT_STATUS(FMOpen(&spec, FM_MODE_READ), VME_OK);
  const VMByte patch[4] = {1, 2, 3, 4};
  EXPECT_STATUS(FMWrite(&spec, 0, 4, patch), VME_READONLY);   // within the file
  EXPECT_STATUS(FMWrite(&spec, 48, 4, patch), VME_READONLY);  // growing it
  FMClose(&spec);
  EXPECT_EQ(contentOf(blocks[0], data.size()), data);
}

TEST_F(MemFiles, InstallationIsCounted) {
  VMShort again = 0;
  ASSERT_STATUS(MFInstallSFM(&again), VME_OK);
  EXPECT_EQ(again, id);
  EXPECT_GT(id, 0);
  MFUninstallSFM();
  FileSpec spec;
  EXPECT_STATUS(FMCreateSpec(&spec, id, 0, "m", 0), VME_OK) << "one install is left";
  MFUninstallSFM();
  EXPECT_STATUS(FMCreateSpec(&spec, id, 0, "m", 0), VME_BADFS);
  EXPECT_EQ(MFHandle(&spec), nullptr);
  MFUninstallSFM();  // nothing left to undo
  ASSERT_STATUS(MFInstallSFM(&again), VME_OK);
  EXPECT_EQ(again, id);
}

TEST(MemFileInstall, AFailedInstallLeavesTheSystemUninstalled) {
  // Fill the registry (936 entries) so that FMInstall refuses.
  const SFMProcs none = {};
  std::vector<VMShort> ids;
  for (VMShort id = 0; FMInstall(&none, &id) == VME_OK;) ids.push_back(id);
  ASSERT_EQ(ids.size(), 936u);
  VMShort id = 5;
  EXPECT_STATUS(MFInstallSFM(&id), VME_NORESIZE);
  EXPECT_EQ(id, -1);
  MFUninstallSFM();  // nothing to undo
  FMUninstall(ids.back());
  ASSERT_STATUS(MFInstallSFM(&id), VME_OK);
  EXPECT_EQ(id, ids.back());
  MFUninstallSFM();
  for (VMShort used : ids) FMUninstall(used);
}

TEST_F(MemFiles, HandleIsOnlyAMemoryFilesBlock) {
  FileSpec native;
  std::memset(&native, 0, sizeof native);
  MF_FIELDS(&native)->memHandle = 0x1234;
  EXPECT_EQ(MFHandle(&native), nullptr);
  EXPECT_EQ(MFHandle(nullptr), nullptr);
}

TEST_F(MemFiles, DeleteFreesTheBlockAndForgetsIt) {
  FileSpec spec = specOver(nullptr);
  ASSERT_STATUS(FMOpenCreate(&spec), VME_OK);
  const Bytes data = patternBytes(30);
  ASSERT_STATUS(FMWrite(&spec, 0, 30, data.data()), VME_OK);
  HGLOBAL block = MFHandle(&spec);
  FMDelete(&spec);  // closes first, then frees
  EXPECT_FALSE(spec.flags & FSF_OPEN);
  EXPECT_EQ(GlobalFlags(block), GMEM_INVALID_HANDLE);
  EXPECT_EQ(MF_FIELDS(&spec)->memHandle, 0u);
  EXPECT_EQ(MFHandle(&spec), nullptr);
  // The record reaches no freed block: an open finds no data, a read
  // reports the missing block.
  ASSERT_STATUS(FMOpen(&spec, FM_MODE_READ), VME_OK);
  EXPECT_EQ(FMGetEOF(&spec), 0u);
  VMByte out[1];
  EXPECT_STATUS(FMRead(&spec, 0, 0, out), VME_NOSPEC);
  FMClose(&spec);
}

TEST_F(MemFiles, SameFileMeansTheSameBlock) {
  HGLOBAL one = hostBlock(patternBytes(10)), other = hostBlock(patternBytes(10));
  FileSpec a = specOver(one), b = specOver(one), c = specOver(other);
  EXPECT_TRUE(FMSameFile(&a, &b));
  EXPECT_FALSE(FMSameFile(&a, &c));
}

TEST_F(MemFiles, RoundTripOfAFewHundredKiBInSmallPieces) {
  FileSpec spec = specOver(nullptr);
  ASSERT_STATUS(FMOpenCreate(&spec), VME_OK);
  const Bytes data = patternBytes(400 * 1024);
  for (std::size_t pos = 0, n = 1; pos < data.size(); pos += n, n = n % 700 + 1) {
    n = std::min(n, data.size() - pos);
    ASSERT_STATUS(FMWrite(&spec, (VMDWord)pos, (VMWord)n, data.data() + pos), VME_OK) << pos;
  }
  Bytes back(data.size(), 0xa5);
  for (std::size_t pos = 0, n = 333; pos < data.size(); pos += n, n = n % 1000 + 1) {
    n = std::min(n, data.size() - pos);
    ASSERT_STATUS(FMRead(&spec, (VMDWord)pos, (VMWord)n, back.data() + pos), VME_OK) << pos;
  }
  EXPECT_EQ(back, data);
  FMClose(&spec);
  blocks.push_back(MFHandle(&spec));
  EXPECT_EQ(contentOf(blocks.back(), data.size()), data);
}

}  // namespace
