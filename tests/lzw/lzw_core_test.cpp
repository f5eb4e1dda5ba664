// Codec cores: the stream format byte for byte, the width changes, the
// generations, the decoder's bounds, and round trips.
#include <gtest/gtest.h>

#include "lzw_test_util.h"
#include "reference_compressor.h"
#include "reference_decoder.h"

namespace {

using namespace lzwtest;
using qelvm::lzw::estimate;

// ---------------------------------------------------------------------------
// The format: strips, their codes and their packed bytes

struct StreamCase {
  const char *name;
  Bytes strip;
  Codes codes;
  Bytes stream;
};

const StreamCase kStreams[] = {
    {"empty", {}, {256, 257}, {0x80, 0x40, 0x40}},
    {"abc", {0x61, 0x62, 0x63}, {256, 97, 98, 99, 257}, {0x80, 0x18, 0x4C, 0x46, 0x38, 0x08}},
    {"aaaa",
     {0x61, 0x61, 0x61, 0x61},
     {256, 97, 258, 97, 257},
     {0x80, 0x18, 0x60, 0x46, 0x18, 0x08}},
    {"abababab",
     {0x61, 0x62, 0x61, 0x62, 0x61, 0x62, 0x61, 0x62},
     {256, 97, 98, 258, 260, 98, 257},
     {0x80, 0x18, 0x4C, 0x50, 0x28, 0x21, 0x8A, 0x02}},
};

TEST(LzwStream, CompressorWritesTheCodesAndBytesOfTheExamples) {
  for (const StreamCase &c : kStreams) {
    Compressed r = compress(c.strip);
    ASSERT_EQ(r.status, VME_OK) << c.name;
    EXPECT_EQ(r.codes, c.codes) << c.name;
    EXPECT_EQ(r.length, c.stream.size()) << c.name;
    Bytes expected = c.stream;
    if (expected.size() & 1) expected.push_back(0);  // an odd stream is followed by 0
    EXPECT_EQ(r.stream, expected) << c.name;
    EXPECT_EQ(writeStream(c.codes), c.stream) << c.name;
  }
}

TEST(LzwStream, DecompressorExpandsTheExamples) {
  for (const StreamCase &c : kStreams) {
    const std::uint32_t cap = static_cast<std::uint32_t>(c.strip.size());
    Expanded r = expand(c.stream, cap);
    ASSERT_EQ(r.status, VME_OK) << c.name;
    EXPECT_EQ(r.out, c.strip) << c.name;
  }
}

TEST(LzwStream, ChunkBlockIsLeftSwappedInPairsOddLengthIncludingTheByteAfter) {
  Expanded even = expand({0x80, 0x18, 0x4C, 0x46, 0x38, 0x08}, 3);
  ASSERT_EQ(even.status, VME_OK);
  EXPECT_EQ(even.block, (Bytes{0x18, 0x80, 0x46, 0x4C, 0x08, 0x38}));

  Expanded odd = expand({0x80, 0x40, 0x40, 0x77}, 0, 3);  // block holds a byte after
  ASSERT_EQ(odd.status, VME_OK);
  EXPECT_EQ(odd.block, (Bytes{0x40, 0x80, 0x77, 0x40}));

  // An odd chunk that ends its block: the last byte has no partner and stays.
  Expanded tight = expand({0x80, 0x40, 0x40}, 0);
  ASSERT_EQ(tight.status, VME_OK);
  EXPECT_EQ(tight.block, (Bytes{0x40, 0x80, 0x40}));
}

// ---------------------------------------------------------------------------
// Widths and generations

TEST(LzwStream, WidthsChangeAtThe255th767thAnd1791stCodeWhateverTheValues) {
  // 256, then 3837 codes of small values, a clear code, a few more, end:
  // the compressor's packing must match the independent writer bit for bit,
  // and the decoder must read the same codes back.
  Codes codes{256};
  for (unsigned k = 1; k <= 3837; ++k) codes.push_back(static_cast<std::uint16_t>(k % 200));
  codes.push_back(256);
  for (std::uint16_t v : {1, 2, 255}) codes.push_back(v);
  codes.push_back(257);

  Bytes packed(8000, 0xa5);
  std::uint32_t length = 0;
  ASSERT_EQ(qelvm::lzw::packCodes(codes.data(), static_cast<std::uint32_t>(codes.size()),
                                  packed.data(), 8000, &length),
            VME_OK);
  const Bytes expected = writeStream(codes);
  ASSERT_EQ(length, expected.size());
  packed.resize(length);
  EXPECT_EQ(packed, expected);
  // 254*9 + 512*10 + 1024*11 + 2047*12 bits for codes 1..3837, 12 for the
  // clear, 9 for the first code (256) and 4*9 after the second clear.
  EXPECT_EQ(length, (9 + 254 * 9 + 512 * 10 + 1024 * 11 + 2047 * 12 + 12 + 4 * 9 + 7) / 8);

  Codes back(codes.size() + 1, 0xa5a5);
  std::uint32_t count = 0;
  Bytes chunk = expected;
  chunk.push_back(0);
  ASSERT_EQ(qelvm::lzw::unpackCodes(chunk.data(), length, static_cast<std::uint32_t>(chunk.size()),
                                    back.data(), static_cast<std::uint32_t>(back.size()), &count),
            VME_OK);
  back.resize(count);
  EXPECT_EQ(back, codes);
}

TEST(LzwStream, ANewGenerationStartsRightAfterEntry4093) {
  const Bytes strip = randomBytes(20000, 1);
  Compressed r = compress(strip);
  ASSERT_EQ(r.status, VME_OK);
  // Codes 1 .. 3836 of the generation define 258 .. 4093; the 3837th is the
  // byte that was not matched, the 3838th the clear code.
  ASSERT_GT(r.codes.size(), 3840u);
  for (unsigned k = 1; k < 3838; ++k) ASSERT_NE(r.codes[k], 256) << k;
  EXPECT_EQ(r.codes[3838], 256);
  EXPECT_LT(r.codes[3837], 256);
  EXPECT_LT(r.codes[3839], 256);  // the next generation begins with a byte

  // The unmatched byte is the one after the strings of codes 1 .. 3836.
  Codes head(r.codes.begin(), r.codes.begin() + 3837);
  head.push_back(257);
  Bytes headStream = writeStream(head);
  headStream.push_back(0);
  Expanded prefix = expand(headStream, 20000, static_cast<std::uint32_t>(headStream.size() - 1));
  ASSERT_EQ(prefix.status, VME_OK);
  std::size_t used = 0;
  while (used < prefix.out.size() && prefix.out[used] == strip[used]) ++used;
  EXPECT_EQ(r.codes[3837], strip[used]);

  // And the whole stream is the independent writer's packing of those codes.
  Bytes stream(r.stream.begin(), r.stream.begin() + r.length);
  EXPECT_EQ(stream, writeStream(r.codes));
}

// ---------------------------------------------------------------------------
// Size estimate

TEST(LzwEstimate, ExamplesAndTheLimit) {
  const struct {
    std::uint32_t n;
    std::uint64_t e;
  } cases[] = {
      {0, 2},       {1, 5},         {3, 7},         {254, 289},
      {3838, 5409}, {23309, 32766}, {23310, 32768}, {0xFFFFFFFFu, 6051058310ull},
  };
  for (const auto &c : cases) EXPECT_EQ(estimate(c.n), c.e) << c.n;
  std::uint64_t last = 0;
  for (std::uint32_t n = 0; n <= 30000; ++n) {
    const std::uint64_t e = estimate(n);
    ASSERT_GT(e, last) << n;  // one code of at least 9 bits per byte
    ASSERT_GE(e, qelvm::lzw::maxCodes(n)) << n;
    last = e;
  }
}

TEST(LzwCompress, RefusesACodeRoomThatCouldOverflow) {
  std::vector<qelvm::lzw::DictSlot> dict(qelvm::lzw::kDictSlots);
  Bytes strip(100, 1);
  Codes codes(101, 0xa5a5);
  std::uint32_t count = 7;
  EXPECT_EQ(qelvm::lzw::makeCodes(dict.data(), strip.data(), 100, codes.data(), 101, &count),
            VME_LZWLIMIT);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(codes[0], 0xa5a5);
}

// ---------------------------------------------------------------------------
// Decoder bounds and malformed chunks

Codes withEnd(Codes c) {
  c.push_back(257);
  return c;
}

// A clear code, then `k` codes 65 (each one byte: 65, then strings of it),
// then `last`.
Codes generation(unsigned k, std::uint16_t last) {
  Codes c{256};
  for (unsigned i = 0; i < k; ++i) c.push_back(65);
  c.push_back(last);
  return c;
}

// Random bytes, then a run of one byte, then random bytes again.
Bytes runAfter(std::size_t prefix, std::size_t run, std::uint8_t byte) {
  Bytes strip = randomBytes(prefix, 5);
  strip.insert(strip.end(), run, byte);
  const Bytes tail = randomBytes(200, 6);
  strip.insert(strip.end(), tail.begin(), tail.end());
  return strip;
}

TEST(LzwExpand, MalformedChunksTable) {
  // The expansion runs in one pass while it reads the codes, so a chunk
  // that fails late keeps the whole strings written before the fault.
  const struct {
    const char *name;
    Bytes chunk;
    VMError status;
    std::uint32_t written;  // bytes the output holds afterwards
  } cases[] = {
      {"first code not clear", writeStream({97, 98, 257}), VME_LZWHEADER, 0},
      {"no code at all", {}, VME_LZWHEADER, 0},
      {"one byte", {0x80}, VME_LZWHEADER, 0},
      {"no end code", writeStream({256, 97, 98, 99}), VME_LZWDATA, 3},
      {"end code cut off", Bytes{0x80, 0x18, 0x4C, 0x46, 0x38}, VME_LZWDATA, 3},
      {"code above next", writeStream(withEnd({256, 97, 259})), VME_LZWDATA, 1},
      {"first code names no entry", writeStream(withEnd({256, 300, 97})), VME_LZWDATA, 1},
      // 4862 codes are the most a generation may hold (as in libtiff).
      {"generation of 4863 codes", writeStream(withEnd(generation(4863, 65))), VME_LZWDATA, 4862},
  };
  for (const auto &c : cases) {
    Expanded r = expand(c.chunk, 40000);
    EXPECT_EQ(r.status, c.status) << c.name;
    std::uint32_t written = 0;
    while (written < r.out.size() && r.out[written] != 0xa5) ++written;
    EXPECT_EQ(written, c.written) << c.name;
  }
}

TEST(LzwExpand, AcceptedOddities) {
  // A string of 256 bytes: code 0, then 254 codes each naming the entry it
  // defines (strings of 2 .. 255 bytes), then the entry of 255 plus 0.
  Codes longest{256, 0};
  for (unsigned k = 0; k < 255; ++k) longest.push_back(static_cast<std::uint16_t>(258 + k));
  longest.push_back(257);
  const struct {
    const char *name;
    Codes codes;
    Bytes out;
  } cases[] = {
      {"clear codes in a row", {256, 256, 256, 97, 256, 256, 98, 257}, {97, 98}},
      {"clear then end", {256, 97, 256, 257}, {97}},
      {"first code above 255 then end", {256, 300, 257}, {44}},
      {"first code above 255 then clear", {256, 300, 256, 98, 257}, {44, 98}},
      {"a code naming the entry it defines", {256, 97, 258, 259, 257}, {97, 97, 97, 97, 97, 97}},
      {"a string of 256 bytes", longest, Bytes(256 * 257 / 2, 0)},
  };
  for (const auto &c : cases) {
    Expanded r = expand(writeStream(c.codes), static_cast<std::uint32_t>(c.out.size()));
    EXPECT_EQ(r.status, VME_OK) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST(LzwExpand, GenerationsGoOnAt12BitsAsOtherEncodersWriteThem) {
  // A clear code after K codes: libtiff's encoder clears after 3836, ours
  // after 3837, others after 3838 or 3839 (defining entries 4094, 4095);
  // libtiff's decoder reads on to 4862 codes, the last defining entry 5118.
  // Codes 1 .. 3837 are 65 (entries 258 .. 4093 all "AA"); then 4093
  // ("AA", defining 4094), 4095 naming the entry it defines ("AAA"), and
  // 4095 again for every code after.
  for (unsigned k : {3836u, 3837u, 3838u, 3839u, 3840u, 4000u, 4861u, 4862u}) {
    Codes codes{256};
    std::size_t bytes = 0;
    for (unsigned i = 1; i <= k; ++i) {
      const std::uint16_t code = i <= 3837 ? 65 : i == 3838 ? 4093 : 4095;
      codes.push_back(code);
      bytes += code == 65 ? 1 : code == 4093 ? 2 : 3;
    }
    for (std::uint16_t v : {256, 66, 258, 67, 257}) codes.push_back(v);  // 9 bits again
    Expanded r = expand(writeStream(codes), static_cast<std::uint32_t>(bytes + 4));
    ASSERT_EQ(r.status, VME_OK) << k;
    Bytes expected(bytes, 65);
    for (std::uint8_t v : {66, 66, 66, 67}) expected.push_back(v);
    EXPECT_EQ(r.out, expected) << k;
  }
}

TEST(LzwExpand, CapacityExactSucceedsOneShortFails) {
  const Bytes strip = textBytes(5000);
  Compressed c = compress(strip);
  ASSERT_EQ(c.status, VME_OK);
  Expanded exact = expand(c.stream, 5000, c.length);
  EXPECT_EQ(exact.status, VME_OK);
  EXPECT_EQ(exact.out, strip);
  Expanded shortBy1 = expand(c.stream, 4999, c.length);
  EXPECT_EQ(shortBy1.status, VME_LZWDATA);
  // Nothing beyond capacity, and only the strip's own bytes before it.
  for (std::size_t i = 0; i < shortBy1.out.size(); ++i)
    ASSERT_TRUE(shortBy1.out[i] == strip[i] || shortBy1.out[i] == 0xa5) << i;
}

TEST(LzwExpand, WritesNothingPastTheExpandedBytesWhateverTheRoom) {
  // Long strings near the end, then a run of clear codes: no byte after the
  // strip may change, however much capacity is left.
  Codes tail{256, 120};
  for (unsigned k = 0; k < 40; ++k) tail.push_back(static_cast<std::uint16_t>(258 + k));
  for (unsigned k = 0; k < 30; ++k) tail.push_back(256);
  tail.push_back(65);
  tail.push_back(257);
  const Bytes kinds[] = {textBytes(23309), randomBytes(9000, 3), Bytes(23309, 0)};
  for (const Bytes &strip : kinds) {
    Compressed c = compress(strip);
    ASSERT_EQ(c.status, VME_OK);
    Expanded e = expand(c.stream, static_cast<std::uint32_t>(strip.size()) + 64, c.length);
    ASSERT_EQ(e.status, VME_OK);
    EXPECT_TRUE(std::equal(strip.begin(), strip.end(), e.out.begin()));
    EXPECT_EQ(Bytes(e.out.begin() + static_cast<std::ptrdiff_t>(strip.size()), e.out.end()),
              Bytes(64, 0xa5));
  }
  Expanded e = expand(writeStream(tail), 2000);
  ASSERT_EQ(e.status, VME_OK);
  const std::size_t n = 41 * 42 / 2 + 1;  // strings of 1 .. 41 bytes, then one byte
  for (std::size_t i = 0; i < e.out.size(); ++i)
    ASSERT_EQ(e.out[i], i < n - 1 ? 120 : i == n - 1 ? 65 : 0xa5) << i;
}

TEST(LzwExpand, CapacityEndingRightAfterALongStringIsNeverPassed) {
  // Strings of 1 .. 20 bytes fill capacity exactly; the codes after them
  // (enough that a copy could count on them) must fail, not spill past it.
  Codes codes{256, 0};
  for (unsigned k = 0; k < 19; ++k) codes.push_back(static_cast<std::uint16_t>(258 + k));
  for (unsigned k = 0; k < 20; ++k) codes.push_back(65);
  codes.push_back(257);
  const std::uint32_t filled = 20 * 21 / 2;
  for (std::uint32_t cap : {filled, filled + 5}) {
    Expanded e = expand(writeStream(codes), cap);  // out is exactly cap bytes
    EXPECT_EQ(e.status, VME_LZWDATA) << cap;
    for (std::uint32_t i = 0; i < filled; ++i) ASSERT_EQ(e.out[i], 0) << i;
  }
}

TEST(LzwExpand, AFailureKeepsExactlyTheWholeStringsBeforeIt) {
  // The expansion goes fast in bulk (rows of literals, runs gathered into
  // one fill, strings moved 16 bytes at a time): where a fault stops it,
  // the output must hold the strings of the codes before the fault, whole,
  // and nothing else.  Faults: capacity ending inside a string, and a code
  // room that ends inside the stream.
  const Bytes kinds[] = {textBytes(23309), grayBytes(23309), randomBytes(23309, 8),
                         runAfter(6000, 9000, 0), Bytes(23309, 0)};
  for (const Bytes &strip : kinds) {
    Compressed c = compress(strip);
    ASSERT_EQ(c.status, VME_OK);
    // The bytes made once codes[0 .. i] are expanded, from the lengths of
    // their strings: a literal is one byte, an entry its prefix's string
    // and one byte more.
    std::vector<std::uint32_t> after;
    std::vector<std::uint32_t> length(4096);
    std::uint32_t made = 0, previous = 0;
    unsigned next = 0;  // 0: a generation's first code comes
    for (std::uint16_t code : c.codes) {
      if (code == 256) {
        next = 0;
      } else if (code != 257) {
        const std::uint32_t n = code < 256 ? 1 : code == next ? previous + 1 : length[code];
        if (next != 0) length[next] = previous + 1;
        next = next == 0 ? 258 : next + 1;
        previous = n;
        made += n;
      }
      after.push_back(made);
    }
    const std::uint32_t size = static_cast<std::uint32_t>(strip.size());
    for (std::uint32_t cap : {1u, 100u, 4097u, size / 2 + 1, size - 1}) {
      Expanded e = expand(c.stream, cap, c.length);
      EXPECT_EQ(e.status, VME_LZWDATA) << cap;
      std::uint32_t whole = 0;
      for (std::uint32_t n : after)
        if (n <= cap) whole = n;
      for (std::uint32_t i = 0; i < cap; ++i)
        ASSERT_EQ(e.out[i], i < whole ? strip[i] : 0xa5) << "capacity " << cap << " byte " << i;
    }
    const std::uint32_t codes = static_cast<std::uint32_t>(c.codes.size());
    for (std::uint32_t room : {2u, 100u, codes / 2, codes - 1}) {
      Expanded e = expand(c.stream, size, c.length, room);
      EXPECT_EQ(e.status, VME_LZWDATA) << room;
      // Codes 1 .. room - 1 are expanded (the room holds the clear code too).
      const std::uint32_t whole = after[room - 1];
      for (std::uint32_t i = 0; i < size; ++i)
        ASSERT_EQ(e.out[i], i < whole ? strip[i] : 0xa5) << "room " << room << " byte " << i;
    }
  }
}

TEST(LzwExpand, AnEndCodeCutByTheChunkLengthIsMalformed) {
  // 256, k codes 65, 257: for every k the stream of even length L, given
  // as L - 1 bytes in a block that holds the L-th (an odd chunk's swap
  // takes it in), lacks the last bits of its end code.  At some k those
  // bits lie where the fast reader reads, past the chunk.
  unsigned tried = 0;
  for (unsigned k = 250; k < 2400; ++k) {
    const Bytes stream = writeStream(withEnd(generation(k - 1, 65)));
    const auto length = static_cast<std::uint32_t>(stream.size());
    if (length & 1) continue;
    ++tried;
    Expanded whole = expand(stream, k, length);
    ASSERT_EQ(whole.status, VME_OK) << k;
    ASSERT_EQ(whole.out, Bytes(k, 65)) << k;
    EXPECT_EQ(expand(stream, k, length - 1).status, VME_LZWDATA) << k << " codes, " << length;
  }
  EXPECT_GT(tried, 1000u);
}

// Strips whose strings the fast loops take in each of their ways: short
// and long ones, codes naming the entry they define, runs, literals.
std::vector<std::pair<const char *, Bytes>> shapesOfStrips() {
  auto periodic = [](std::size_t n, std::size_t period, std::size_t span) {
    const Bytes pattern = randomBytes(n, 21);
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = pattern[i / span * span + i % span % period];
    return b;
  };
  Bytes runs = randomBytes(23309, 22), ramp(23309);
  for (std::size_t i = 0; i < runs.size(); ++i) runs[i] = runs[i / 24 * 24];
  for (std::size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = static_cast<std::uint8_t>(i % 3 == 0 ? i / 3 % 1920 * 255 / 1919 : i % 3 * 90);
  return {{"text", textBytes(23309)},
          {"gray", grayBytes(23309)},
          {"random", randomBytes(23309, 23)},
          {"zeros", Bytes(23309, 0)},
          {"runs of 24", runs},
          {"period 2 over 24", periodic(23309, 2, 24)},
          {"period 3 over 96", periodic(23309, 3, 96)},
          {"period 40 over 2000", periodic(23309, 40, 2000)},
          {"a ramp of pixels", ramp}};
}

TEST(LzwExpand, GivesTheReferenceDecodersStatusAndBytes) {
  // Our streams and other encoders' (clear codes after 3839 and 4862
  // codes), each expanded whole, with capacity, code room and chunk length
  // cut short at several places: the status and every byte of the output
  // must be the plain decoder's.
  auto shapes = shapesOfStrips();
  shapes.push_back({"a run of 60000", Bytes(60000, 9)});  // strings past 255 bytes
  for (const auto &[name, strip] : shapes) {
    std::vector<std::pair<const char *, Bytes>> streams = {{"to 4095", foreignStream(strip, 3839)},
                                                           {"past", foreignStream(strip, 4862)}};
    if (strip.size() <= 23309) {
      Compressed c = compress(strip);
      ASSERT_EQ(c.status, VME_OK) << name;
      streams.push_back({"ours", Bytes(c.stream.begin(), c.stream.begin() + c.length)});
    }
    for (const auto &[kind, stream] : streams) {
      const auto n = static_cast<std::uint32_t>(strip.size());
      const auto length = static_cast<std::uint32_t>(stream.size());
      Bytes chunk = stream;
      chunk.push_back(0x5a);  // the byte after, which an odd chunk's swap takes in
      Codes codes(length + 1);
      std::uint32_t count = 0;
      ASSERT_EQ(qelvm::lzw::unpackCodes(chunk.data(), length, length + 1, codes.data(), length + 1,
                                        &count),
                VME_OK)
          << name << " " << kind;
      chunk = stream;
      chunk.push_back(0x5a);
      const struct {
        std::uint32_t capacity, chunkBytes, room;
      } cases[] = {
          {n, length, count},      {n, length, 32768},     {n, length, count - 1},
          {n, length, count / 2},  {n - 1, length, 32768}, {n / 2 + 7, length, 32768},
          {31, length, 32768},     {n, length - 1, 32768}, {n, length * 2 / 3, 32768},
          {n + 40, length, count},
      };
      for (const auto &c : cases) {
        Expanded got = expand(chunk, c.capacity, c.chunkBytes, c.room);
        Bytes want(c.capacity, 0xa5);
        const VMError status =
            referenceExpand(stream.data(), c.chunkBytes, c.room, want.data(), c.capacity);
        ASSERT_EQ(got.status, status) << name << " " << kind << " capacity " << c.capacity
                                      << " chunk " << c.chunkBytes << " room " << c.room;
        ASSERT_EQ(got.out, want) << name << " " << kind << " capacity " << c.capacity << " chunk "
                                 << c.chunkBytes << " room " << c.room;
        if (c.capacity == n && c.chunkBytes == length && c.room >= count) {
          EXPECT_EQ(Bytes(got.out.begin(), got.out.begin() + n), strip) << name << " " << kind;
        }
      }
    }
  }
}

TEST(LzwExpand, StopsAtTheCodeRoomAndTheBlock) {
  Bytes abc{0x80, 0x18, 0x4C, 0x46, 0x38, 0x08};
  EXPECT_EQ(expand(abc, 3, 6, 5).status, VME_OK);       // 5 codes fit exactly
  EXPECT_EQ(expand(abc, 3, 6, 4).status, VME_LZWDATA);  // one too many
  // chunkBytes beyond the block: refused before anything is swapped.
  Expanded beyond = expand(abc, 3, 7);
  EXPECT_EQ(beyond.status, VME_LZWDATA);
  EXPECT_EQ(beyond.block, abc);
  // Only the low 16 bits of chunkBytes count.
  EXPECT_EQ(expand(abc, 3, 0x10006).status, VME_OK);
  // A code room of none holds not even the clear code: past the room; a
  // chunk that does not begin with one is still that first.
  const struct {
    Bytes chunk;
    VMError status;
  } empty[] = {{abc, VME_LZWDATA}, {{0x00, 0x40, 0x38, 0x08}, VME_LZWHEADER}};
  for (const auto &c : empty) {
    using namespace qelvm::lzw;
    Bytes block = c.chunk;
    const auto n = static_cast<std::uint32_t>(block.size());
    std::uint32_t length = 0, swapped = 0;
    ASSERT_EQ(swapChunk(block.data(), n, n, &length, &swapped), VME_OK);
    std::vector<DeEntry> dict(kDeEntries);
    initDictionary(dict.data());
    Bytes out(3);
    std::uint16_t codes[1];
    std::uint32_t count = 0;
    EXPECT_EQ(expandChunk(dict.data(), block.data(), length, swapped, 0, out.data(), 3), c.status);
    EXPECT_EQ(readCodes(block.data(), length, swapped, codes, 0, &count), c.status);
  }
}

// ---------------------------------------------------------------------------
// Round trips

TEST(LzwRoundTrip, EveryKindOfStripAtTheMaximumAndOddSizes) {
  const struct {
    const char *name;
    Bytes data;
  } kinds[] = {
      {"text", textBytes(23309)},
      {"gray", grayBytes(23309)},
      {"random", randomBytes(23309, 9)},
      {"zeros", Bytes(23309, 0)},
  };
  for (const auto &k : kinds) {
    for (std::size_t n :
         {std::size_t{1}, std::size_t{2}, std::size_t{255}, std::size_t{3837}, std::size_t{3838},
          std::size_t{4097}, std::size_t{12345}, std::size_t{23309}}) {
      Bytes strip(k.data.begin(), k.data.begin() + n);
      Compressed c = compress(strip);
      ASSERT_EQ(c.status, VME_OK) << k.name << n;
      ASSERT_LE(c.length, estimate(static_cast<std::uint32_t>(n)) + 2) << k.name << n;
      Expanded e = expand(c.stream, static_cast<std::uint32_t>(n), c.length);
      ASSERT_EQ(e.status, VME_OK) << k.name << n;
      ASSERT_EQ(e.out, strip) << k.name << n;
    }
  }
}

TEST(LzwCompress, StreamsMatchTheSiblingTreeReferenceByteForByte) {
  // Strips of every kind, at lengths around the widths, the generations and
  // the sizes of table a strip uses, and from many offsets of long samples.
  const Bytes samples[] = {textBytes(60000), grayBytes(60000), randomBytes(60000, 11),
                           Bytes(30000, 7)};
  std::uint32_t strips = 0;
  for (const Bytes &sample : samples) {
    for (std::size_t n :
         {0,   1,   2,   3,    64,   65,   128,  129,  254,  255,  256,  257,   511,   512,
          513, 766, 767, 1790, 1791, 3836, 3837, 3838, 3839, 7675, 7676, 12000, 23308, 23309}) {
      for (std::size_t at = 0; at + n <= sample.size() && at < 30000; at += 4999) {
        const Bytes strip(sample.begin() + static_cast<std::ptrdiff_t>(at),
                          sample.begin() + static_cast<std::ptrdiff_t>(at + n));
        Compressed c = compress(strip);
        ASSERT_EQ(c.status, VME_OK) << n << " at " << at;
        ASSERT_EQ(c.codes, referenceCodes(strip)) << n << " at " << at;
        ASSERT_EQ(c.stream, referenceStream(strip)) << n << " at " << at;
        ++strips;
      }
    }
  }
  EXPECT_GT(strips, 300u);
}

TEST(LzwCompress, RunsMatchTheReferenceWhereverTheyFall) {
  // A run is taken a code at a time, with no lookup per byte: wherever it
  // starts (just before and after each change of width and the end of a
  // generation: random bytes make an entry nearly every byte), however long
  // (shorter or longer than the run entries there are), the stream must be
  // the byte-by-byte search's.
  std::vector<Bytes> strips;
  for (std::size_t around : {254u, 766u, 1790u, 3836u, 3836u * 2}) {
    for (std::size_t prefix = around - 64; prefix <= around + 64; ++prefix)
      for (std::size_t run : {6u, 40u}) strips.push_back(runAfter(prefix, run, 0));
    for (std::size_t run : {4u, 5u, 17u, 300u, 5000u}) strips.push_back(runAfter(around, run, 0));
  }
  // A byte the random part has used, runs back to back, and uniform strips
  // whose runs use up the run entries exactly or one byte either way.
  strips.push_back(runAfter(3000, 2000, 0x5a));
  Bytes mixed;
  for (unsigned k = 1; mixed.size() < 23309; ++k) mixed.insert(mixed.end(), k * 7 % 61, k % 3);
  mixed.resize(23309);
  strips.push_back(mixed);
  // Runs of many values one after another, of 24 bytes and of 5 to 40.
  for (std::size_t n : {24u, 0u}) {
    Bytes runs = randomBytes(23309, 31);
    for (std::size_t i = 0, at = 0; i < runs.size(); ++i) {
      const std::size_t len = n ? n : 5 + runs[at] % 36;
      if (i - at >= len) at = i;
      runs[i] = runs[at];
    }
    strips.push_back(runs);
  }
  for (std::size_t k : {20u, 100u, 215u})
    for (std::size_t n : {k * (k + 1) / 2 - 1, k * (k + 1) / 2, k * (k + 1) / 2 + 1})
      strips.push_back(Bytes(n, 0xff));
  for (const Bytes &strip : strips) {
    Compressed c = compress(strip);
    ASSERT_EQ(c.status, VME_OK) << strip.size();
    ASSERT_EQ(c.codes, referenceCodes(strip)) << strip.size();
    ASSERT_EQ(c.stream, referenceStream(strip)) << strip.size();
    Expanded e = expand(c.stream, static_cast<std::uint32_t>(strip.size()), c.length);
    ASSERT_EQ(e.status, VME_OK) << strip.size();
    ASSERT_EQ(e.out, strip) << strip.size();
  }
}

TEST(LzwCompress, SameStripSameStreamWhateverCameBetween) {
  using namespace qelvm::lzw;
  std::vector<DictSlot> dict(kDictSlots);
  const std::uint32_t e = static_cast<std::uint32_t>(estimate(23309));
  auto run = [&](const Bytes &strip) {
    Bytes out(e + 2, 0xa5);
    std::uint32_t length = 0;
    EXPECT_EQ(compressStrip(dict.data(), strip.data(), static_cast<std::uint32_t>(strip.size()),
                            out.data(), e + 2, &length),
              VME_OK);
    out.resize(length);
    return out;
  };
  const Bytes a = textBytes(9000);
  const Bytes first = run(a);
  run(randomBytes(23309, 4));
  EXPECT_EQ(run(a), first);
}

}  // namespace
