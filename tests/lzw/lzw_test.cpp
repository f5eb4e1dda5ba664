// The codec's exports as a host calls them: memory blocks by handle, the
// status words, the output block's bytes, and strips through both halves.
#include <cstdint>
#include <cstring>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "samples.h"
#include "support/platform.h"

namespace {

using namespace lzwtest;
using qelvm::test::blockSizeIs;

// A movable block holding bytes (0xa5 beyond them), freed at scope end.
struct Block {
  HGLOBAL h;
  explicit Block(const Bytes &bytes, std::size_t size = 0) {
    if (size < bytes.size()) size = bytes.size();
    h = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    auto *p = static_cast<std::uint8_t *>(GlobalLock(h));
    std::memset(p, 0xa5, size);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(h);
  }
  ~Block() { GlobalFree(h); }
  Bytes read(std::size_t n) const {
    auto *p = static_cast<const std::uint8_t *>(GlobalLock(h));
    Bytes b(p, p + n);
    GlobalUnlock(h);
    return b;
  }
};

Bytes readBlock(VMHandle h, std::size_t n) {
  auto *p = static_cast<const std::uint8_t *>(GlobalLock(h));
  Bytes b(p, p + n);
  GlobalUnlock(h);
  return b;
}

// ---------------------------------------------------------------------------
// Compressor

TEST(LzwCmOpen, AcceptsTheLargestStripAndRefusesOneMoreTouchingNothing) {
  LzwCmState *state = reinterpret_cast<LzwCmState *>(0x1234);
  VMHandle out = reinterpret_cast<VMHandle>(0x5678);
  EXPECT_EQ(LzwCmOpen(&state, 23310, &out), VME_LZWLIMIT);
  EXPECT_EQ(LzwCmOpen(&state, 0xFFFFFFFFu, &out), VME_LZWLIMIT);
  EXPECT_EQ(state, reinterpret_cast<LzwCmState *>(0x1234));
  EXPECT_EQ(out, reinterpret_cast<VMHandle>(0x5678));

  ASSERT_EQ(LzwCmOpen(&state, 23309, &out), VME_OK);
  EXPECT_TRUE(blockSizeIs(out, 32766 + 2));  // E(23309) + 2
  EXPECT_EQ(GlobalLock(out) != nullptr, true);
  GlobalUnlock(out);
  EXPECT_EQ(GlobalFlags(out) & GMEM_LOCKCOUNT, 0u);  // unlocked between calls
  EXPECT_EQ(LzwCmClose(state), VME_OK);
}

TEST(LzwCmStrip, WritesTheStreamIntoTheOutputBlock) {
  LzwCmState *state = nullptr;
  VMHandle out = nullptr;
  ASSERT_EQ(LzwCmOpen(&state, 100, &out), VME_OK);
  const struct {
    Bytes strip, stream;
    VMDWord length;
  } cases[] = {
      {{}, {0x80, 0x40, 0x40, 0x00}, 3},  // odd: a 0 byte follows
      {{0x61, 0x62, 0x63}, {0x80, 0x18, 0x4C, 0x46, 0x38, 0x08}, 6},
      {{0x61, 0x62, 0x61, 0x62, 0x61, 0x62, 0x61, 0x62},
       {0x80, 0x18, 0x4C, 0x50, 0x28, 0x21, 0x8A, 0x02},
       8},
  };
  for (const auto &c : cases) {
    VMDWord length = 0xa5a5a5a5;
    ASSERT_EQ(LzwCmStrip(state, static_cast<VMDWord>(c.strip.size()), c.strip.data(), &length),
              VME_OK);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(readBlock(out, c.stream.size()), c.stream);
  }
  LzwCmClose(state);
}

TEST(LzwCmStrip, RefusesAStripAboveTheMaximumAndStaysUsable) {
  LzwCmState *state = nullptr;
  VMHandle out = nullptr;
  ASSERT_EQ(LzwCmOpen(&state, 10, &out), VME_OK);
  const Bytes strip = textBytes(11);
  VMDWord length = 0xa5a5a5a5;
  EXPECT_EQ(LzwCmStrip(state, 11, strip.data(), &length), VME_LZWLIMIT);
  EXPECT_EQ(length, 0xa5a5a5a5u);
  EXPECT_EQ(LzwCmStrip(state, 10, strip.data(), &length), VME_OK);
  EXPECT_LE(length, 19u);  // E(10)
  LzwCmClose(state);
  EXPECT_EQ(LzwCmStrip(nullptr, 10, strip.data(), &length), VME_NOSPEC);
  EXPECT_EQ(LzwCmClose(nullptr), VME_OK);
}

TEST(LzwCmStrip, SameStripSameStreamWhateverCameBetween) {
  LzwCmState *state = nullptr;
  VMHandle out = nullptr;
  ASSERT_EQ(LzwCmOpen(&state, 23309, &out), VME_OK);
  const Bytes a = grayBytes(23309), b = randomBytes(23309, 5);
  VMDWord la = 0, lb = 0, la2 = 0;
  ASSERT_EQ(LzwCmStrip(state, 23309, a.data(), &la), VME_OK);
  const Bytes first = readBlock(out, la);
  ASSERT_EQ(LzwCmStrip(state, 23309, b.data(), &lb), VME_OK);
  ASSERT_EQ(LzwCmStrip(state, 23309, a.data(), &la2), VME_OK);
  EXPECT_EQ(la2, la);
  EXPECT_EQ(readBlock(out, la), first);
  LzwCmClose(state);
}

// ---------------------------------------------------------------------------
// Decompressor

struct Decoder {
  VMHandle dict = nullptr, codes = nullptr;
  explicit Decoder(VMDWord n) { EXPECT_EQ(LzwDeOpen(n, &dict, &codes), VME_OK); }
  ~Decoder() { EXPECT_EQ(LzwDeClose(dict, codes), VME_OK); }
};

TEST(LzwDeOpen, SizesItsBlocksAndRefusesAnImpossibleCodeBlock) {
  {
    Decoder d(100);
    EXPECT_TRUE(blockSizeIs(d.dict, 16384));
    EXPECT_TRUE(blockSizeIs(d.codes, 202));
  }
  VMHandle dict = reinterpret_cast<VMHandle>(0x1234), codes = dict;
  EXPECT_EQ(LzwDeOpen(0xFFFFFFFFu, &dict, &codes), VME_NOMEM);
  EXPECT_EQ(dict, reinterpret_cast<VMHandle>(0x1234));
  EXPECT_EQ(codes, reinterpret_cast<VMHandle>(0x1234));
}

TEST(LzwDeChunk, ExpandsAndLeavesTheChunkSwapped) {
  Decoder d(6);
  Block chunk({0x80, 0x18, 0x4C, 0x46, 0x38, 0x08});
  Block out({}, 3);
  EXPECT_EQ(LzwDeChunk(chunk.h, 6, d.codes, d.dict, 3, out.h), VME_OK);
  EXPECT_EQ(out.read(3), (Bytes{0x61, 0x62, 0x63}));
  EXPECT_EQ(chunk.read(6), (Bytes{0x18, 0x80, 0x46, 0x4C, 0x08, 0x38}));

  Block odd({0x80, 0x40, 0x40, 0x77});
  EXPECT_EQ(LzwDeChunk(odd.h, 3, d.codes, d.dict, 0, out.h), VME_OK);
  EXPECT_EQ(odd.read(4), (Bytes{0x40, 0x80, 0x77, 0x40}));  // the byte after takes part

  Block bad({0x30, 0x98, 0x80, 0x40});  // first code 97
  EXPECT_EQ(LzwDeChunk(bad.h, 4, d.codes, d.dict, 3, out.h), VME_LZWHEADER);
}

TEST(LzwDeChunk, AChunkCutInsideItsEndCodeIsMalformed) {
  // 258 codes 65 make a stream of 294 bytes whose end code's last bits lie
  // in its last byte; given as 293 bytes, that byte is the one after the
  // chunk, which the swap of an odd chunk takes in, and no part of it.
  Codes codes{256};
  codes.insert(codes.end(), 258, 65);
  codes.push_back(257);
  const Bytes stream = writeStream(codes);
  ASSERT_EQ(stream.size(), 294u);
  Decoder d(294);
  Block out({}, 258);
  Block whole(stream), cut(stream);
  EXPECT_EQ(LzwDeChunk(whole.h, 294, d.codes, d.dict, 258, out.h), VME_OK);
  EXPECT_EQ(out.read(258), Bytes(258, 65));
  EXPECT_EQ(LzwDeChunk(cut.h, 293, d.codes, d.dict, 258, out.h), VME_LZWDATA);
}

TEST(LzwDeChunk, CapacityExactOneShortAndAnOutputBlockSmallerThanCapacity) {
  const Bytes strip = textBytes(5000);
  LzwCmState *state = nullptr;
  VMHandle cmOut = nullptr;
  ASSERT_EQ(LzwCmOpen(&state, 5000, &cmOut), VME_OK);
  VMDWord length = 0;
  ASSERT_EQ(LzwCmStrip(state, 5000, strip.data(), &length), VME_OK);
  const Bytes stream = readBlock(cmOut, length + 1);
  LzwCmClose(state);

  Decoder d(length);
  const struct {
    VMDWord capacity;
    std::size_t outSize;
    VMError status;
  } cases[] = {
      {5000, 5000, VME_OK},
      {4999, 5000, VME_LZWDATA},
      {5000, 4000, VME_LZWDATA},
      {0xFFFFFFFFu, 5000, VME_OK},
  };
  for (const auto &c : cases) {
    Block chunk(stream);
    Block out({}, c.outSize);
    EXPECT_EQ(LzwDeChunk(chunk.h, length, d.codes, d.dict, c.capacity, out.h), c.status)
        << c.capacity << " " << c.outSize;
    if (c.status == VME_OK) {
      EXPECT_EQ(out.read(5000), strip);
    }
  }
}

TEST(LzwCodec, StripsOfEveryKindRoundTripThroughTheExports) {
  LzwCmState *state = nullptr;
  VMHandle cmOut = nullptr;
  ASSERT_EQ(LzwCmOpen(&state, 23309, &cmOut), VME_OK);
  Decoder d(32767);
  const Bytes kinds[] = {textBytes(23309), grayBytes(23309), randomBytes(23309, 2),
                         Bytes(23309, 0)};
  for (const Bytes &kind : kinds) {
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{4000}, std::size_t{23309}}) {
      const Bytes strip(kind.begin(), kind.begin() + n);
      VMDWord length = 0;
      ASSERT_EQ(LzwCmStrip(state, static_cast<VMDWord>(n), strip.data(), &length), VME_OK);
      // The chunk in a block of exactly its length, as a host reading it
      // from a file would have it.
      Block chunk(readBlock(cmOut, length));
      Block out({}, n);
      ASSERT_EQ(LzwDeChunk(chunk.h, length, d.codes, d.dict, static_cast<VMDWord>(n), out.h),
                VME_OK)
          << n;
      EXPECT_EQ(out.read(n), strip) << n;
    }
  }
  LzwCmClose(state);
}

}  // namespace
