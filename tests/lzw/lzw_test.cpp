// The codec's exports as a host calls them: memory blocks by handle, the
// status words, the output block's bytes, and strips through both halves.
#include <cstdint>
#include <cstring>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "reliability/hooked.h"
#include "samples.h"
#include "support/platform.h"

namespace {

using namespace lzwtest;
using qelvm::test::blockSizeIs;

// A movable block holding bytes (0xa5 beyond them), freed at scope end.
struct Block {
  HGLOBAL h;
  // The size is raised to at least bytes.size(), and an empty block still asks for 1 byte, because
  // a movable allocation of 0 bytes yields a discarded object that can't be locked for a pointer.
  explicit Block(const Bytes &bytes, std::size_t size = 0) {
    if (size < bytes.size()) size = bytes.size();
    h = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    auto *p = static_cast<std::uint8_t *>(GlobalLock(h));
    std::memset(p, 0xa5, size);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(h);
  }
  ~Block() { GlobalFree(h); }
  // The bytes are copied out while the block is locked, as the pointer is only good until the
  // unlock. n must stay within the allocated size.
  Bytes read(std::size_t n) const {
    auto *p = static_cast<const std::uint8_t *>(GlobalLock(h));
    Bytes b(p, p + n);
    GlobalUnlock(h);
    return b;
  }
};

// Like Block::read, but for a handle the codec owns, so nothing is freed here.
Bytes readBlock(VMHandle h, std::size_t n) {
  auto *p = static_cast<const std::uint8_t *>(GlobalLock(h));
  Bytes b(p, p + n);
  GlobalUnlock(h);
  return b;
}

// ---------------------------------------------------------------------------
// Compressor

TEST(LzwCmOpen, AcceptsTheLargestStripAndRefusesOneMoreTouchingNothing) {
  // Made-up values that are never dereferenced: finding them unchanged below shows that a refused
  // open wrote neither result.
  LzwCmState *state = reinterpret_cast<LzwCmState *>(0x1234);
  VMHandle out = reinterpret_cast<VMHandle>(0x5678);
  EXPECT_EQ(LzwCmOpen(&state, 23310, &out), VME_LZWLIMIT);
  EXPECT_EQ(LzwCmOpen(&state, 0xFFFFFFFFu, &out), VME_LZWLIMIT);
  EXPECT_EQ(state, reinterpret_cast<LzwCmState *>(0x1234));
  EXPECT_EQ(out, reinterpret_cast<VMHandle>(0x5678));

  ASSERT_EQ(LzwCmOpen(&state, 23309, &out), VME_OK);
  EXPECT_TRUE(blockSizeIs(out, 32766 + 2));  // E(23309) + 2
  // The lock is paired with an unlock at once, so the lock count read next reflects only what the
  // codec left behind.
  EXPECT_EQ(GlobalLock(out) != nullptr, true);
  GlobalUnlock(out);
  EXPECT_EQ(GlobalFlags(out) & GMEM_LOCKCOUNT, 0u);  // unlocked between calls
  EXPECT_EQ(LzwCmClose(state), VME_OK);
}

// Codes start 9 bits wide, high bit first. The empty strip is just 256 and 257: 18 bits, so 3
// bytes, 80 40 40. The third strip gives 256, 97, 98, 258, 260, 98, 257: 63 bits, so 8 bytes.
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
    // Reads the expected stream's size rather than length, so the empty strip's check takes in the
    // 0 byte after its 3 counted bytes.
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
  // 11 is one above the maximum given at open. The refusal must leave length alone, and the same
  // state must then accept 10 bytes.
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
  // Copied now because the next strip overwrites the same output block.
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
  // EXPECT rather than ASSERT, since gtest's fatal assertions return from the function and can't
  // be used in a constructor or destructor.
  explicit Decoder(VMDWord n) { EXPECT_EQ(LzwDeOpen(n, &dict, &codes), VME_OK); }
  ~Decoder() { EXPECT_EQ(LzwDeClose(dict, codes), VME_OK); }
};

TEST(LzwDeOpen, SizesItsBlocksAndRefusesAnImpossibleCodeBlock) {
  {
    Decoder d(100);
    EXPECT_TRUE(blockSizeIs(d.dict, 16384));
    // 202 is 2 * 100 + 2.
    EXPECT_TRUE(blockSizeIs(d.codes, 202));
  }
  VMHandle dict = reinterpret_cast<VMHandle>(0x1234), codes = dict;
  // By the same sum, 0xFFFFFFFF needs 0x200000000 bytes, which is 0 in 32 bits, so a wrapped size
  // would pass for a tiny block instead of failing.
  EXPECT_EQ(LzwDeOpen(0xFFFFFFFFu, &dict, &codes), VME_NOMEM);
  EXPECT_EQ(dict, reinterpret_cast<VMHandle>(0x1234));
  EXPECT_EQ(codes, reinterpret_cast<VMHandle>(0x1234));
}

TEST(LzwDeChunk, ExpandsAndLeavesTheChunkSwapped) {
  Decoder d(6);
  Block chunk({0x80, 0x18, 0x4C, 0x46, 0x38, 0x08});
  Block out({}, 3);
  // The code block comes before the dictionary here, the reverse of LzwDeOpen and LzwDeClose. Both
  // are VMHandle, so the compiler won't catch a mix-up.
  EXPECT_EQ(LzwDeChunk(chunk.h, 6, d.codes, d.dict, 3, out.h), VME_OK);
  EXPECT_EQ(out.read(3), (Bytes{0x61, 0x62, 0x63}));
  EXPECT_EQ(chunk.read(6), (Bytes{0x18, 0x80, 0x46, 0x4C, 0x08, 0x38}));

  Block odd({0x80, 0x40, 0x40, 0x77});
  EXPECT_EQ(LzwDeChunk(odd.h, 3, d.codes, d.dict, 0, out.h), VME_OK);
  EXPECT_EQ(odd.read(4), (Bytes{0x40, 0x80, 0x77, 0x40}));  // the byte after takes part

  // The top nine bits of 30 98 are 001100001, which is 97, where a stream must open with 256.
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
  // One byte past length, to bring along the byte that follows an odd stream.
  const Bytes stream = readBlock(cmOut, length + 1);
  LzwCmClose(state);

  Decoder d(length);
  // The stated capacity and the block's real size both limit the output: 4999 is one byte short,
  // 4000 is too small a block despite the capacity, and a huge capacity does no harm when the
  // block fits the strip.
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
    // Built afresh for each case, because LzwDeChunk leaves the chunk's bytes swapped.
    Block chunk(stream);
    Block out({}, c.outSize);
    EXPECT_EQ(LzwDeChunk(chunk.h, length, d.codes, d.dict, c.capacity, out.h), c.status)
        << c.capacity << " " << c.outSize;
    // Failed cases skip the comparison; one of them has only a 4000-byte block, too small to read
    // 5000 from.
    if (c.status == VME_OK) {
      EXPECT_EQ(out.read(5000), strip);
    }
  }
}

TEST(LzwCodec, StripsOfEveryKindRoundTripThroughTheExports) {
  LzwCmState *state = nullptr;
  VMHandle cmOut = nullptr;
  ASSERT_EQ(LzwCmOpen(&state, 23309, &cmOut), VME_OK);
  // Large enough for any stream here, as the longest estimate, for 23309 bytes, is 32766. One
  // compressor and one decoder serve all the round trips, so state left over from an earlier strip
  // would show up.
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

// ---- Cases with the platform failed or stood in for (the hooks) ----

using CodecFaults = rel::Hooked;

// The codec's null records: a null state or out-parameter is VME_NOSPEC,
// as the file manager answers a null FileSpec, with nothing allocated and
// nothing written.
TEST_F(CodecFaults, CodecTakesNullRecordsAsTheFileManagerDoes) {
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
TEST_F(CodecFaults, DecompressorLocksEveryBlockBeforeItMeasuresIt) {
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

}  // namespace
