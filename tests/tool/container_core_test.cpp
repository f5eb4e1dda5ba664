// The pack container's header and strip table: what is written, and every
// way a damaged container is refused.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "../../tools/qelvm/container_core.h"

namespace qelvm::tool {
namespace {

// A container of 10 plain bytes in strips of 4: three strips (4, 4, 2) with
// streams of 3, 5 and 4 bytes; 20 + 36 + 12 = 68 bytes.
std::vector<std::uint8_t> sample() {
  // The 0xa5 fill makes a byte the encoders leave unwritten show up, such as a reserved byte that
  // must be 0.
  std::vector<std::uint8_t> file(kPackHeaderBytes + 3 * kPackEntryBytes, 0xa5);
  encodeHeader(PackHeader{4, 3, 10}, file.data());
  const StripEntry entries[3] = {{4, 3, 0x11111111}, {4, 5, 0x22222222}, {2, 4, 0x33333333}};
  for (int i = 0; i < 3; ++i)
    encodeEntry(entries[i], file.data() + kPackHeaderBytes + i * kPackEntryBytes);
  // Filler for the streams, 3 + 5 + 4 = 12 bytes. The CRCs in the table do not belong to it: these
  // tests decode the table without unpacking a strip.
  file.resize(file.size() + 12, 0x5a);
  return file;
}

// Gives the first fault found. The table is decoded only once the header has passed, because the
// header's strip count sizes the vector; after a header fault *entries keeps its old value.
PackFault check(const std::vector<std::uint8_t> &file, std::vector<StripEntry> *entries = nullptr) {
  PackHeader h;
  PackFault f = decodeHeader(file.data(), file.size(), file.size(), &h);
  if (f != PackFault::None) return f;
  std::vector<StripEntry> out(h.stripCount);
  f = decodeTable(h, file.data() + kPackHeaderBytes, file.size(), out.data());
  if (entries) *entries = out;
  return f;
}

TEST(PackContainer, WritesTheDocumentedBytes) {
  std::vector<std::uint8_t> file = sample();
  const std::uint8_t head[] = {'Q', 'L', 'Z', 'S', 1, 0, 0, 0, 4, 0, 0, 0, 3,    0,    0,    0,
                               10,  0,   0,   0,   4, 0, 0, 0, 3, 0, 0, 0, 0x11, 0x11, 0x11, 0x11};
  EXPECT_EQ(std::memcmp(file.data(), head, sizeof head), 0);
  std::vector<StripEntry> entries;
  ASSERT_EQ(check(file, &entries), PackFault::None);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].plain, 2u);
  EXPECT_EQ(entries[2].packed, 4u);
  EXPECT_EQ(entries[2].crc, 0x33333333u);
}

// Zero plain bytes take zero strips, so the 20-byte header is the whole file. The strip size must
// still be valid, and kMaxStrip itself is accepted.
TEST(PackContainer, EmptyFileHasNoStrips) {
  std::vector<std::uint8_t> file(kPackHeaderBytes, 0xa5);
  encodeHeader(PackHeader{kMaxStrip, 0, 0}, file.data());
  EXPECT_EQ(check(file), PackFault::None);
}

TEST(PackContainer, RefusesEveryDamage) {
  struct Case {
    const char *what;
    std::size_t offset;  // byte to overwrite (with value), or SIZE_MAX for none
    std::uint8_t value;
    long resize;  // change of the file's length
    PackFault fault;
  };
  const std::size_t t = kPackHeaderBytes;  // first table entry
  // Each row damages a fresh sample in one place. 13 plain bytes in strips of 4 would need four
  // strips, not three. The last strip must hold the remaining 10 - 2 * 4 = 2 bytes, so 3 is
  // refused. The 1 at t + 6 lands in the third byte of the packed length: 3 becomes 65539.
  const Case cases[] = {
      {"magic", 0, 'X', 0, PackFault::Magic},
      {"version", 4, 2, 0, PackFault::Version},
      {"reserved", 7, 1, 0, PackFault::Version},
      {"strip size 0", 8, 0, 0, PackFault::StripSize},
      {"strip count", 12, 4, 0, PackFault::StripCount},
      {"plain length", 16, 13, 0, PackFault::StripCount},
      {"first strip plain length", t, 3, 0, PackFault::PlainLength},
      {"last strip plain length", t + 24, 3, 0, PackFault::PlainLength},
      {"packed length below 3", t + 4, 2, 0, PackFault::PackedLength},
      {"packed length too large", t + 6, 1, 0, PackFault::PackedLength},
      {"one byte missing", SIZE_MAX, 0, -1, PackFault::Truncated},
      {"one byte more", SIZE_MAX, 0, 1, PackFault::Trailing},
      {"header only", SIZE_MAX, 0, -48, PackFault::Truncated},
      {"shorter than a header", SIZE_MAX, 0, -55, PackFault::Truncated},
      {"empty", SIZE_MAX, 0, -68, PackFault::Truncated},
  };
  for (const Case &c : cases) {
    std::vector<std::uint8_t> file = sample();
    if (c.offset != SIZE_MAX) file[c.offset] = c.value;
    // A negative resize wraps in the unsigned sum and still comes out right: 68 - 48 = 20.
    file.resize(file.size() + c.resize, 0xa5);
    EXPECT_EQ(check(file), c.fault) << c.what;
  }
}

TEST(PackContainer, StripSizeMustBeWithinTheCompressorsLimit) {
  std::vector<std::uint8_t> file(kPackHeaderBytes, 0xa5);
  for (std::uint32_t size : {kMaxStrip + 1, 0xFFFFFFFFu}) {
    encodeHeader(PackHeader{size, 0, 0}, file.data());
    PackHeader h;
    EXPECT_EQ(decodeHeader(file.data(), file.size(), file.size(), &h), PackFault::StripSize);
  }
}

TEST(PackContainer, HugeStripCountIsRefusedBeforeTheTableIsRead) {
  // 4 GiB - 1 plain bytes in 1-byte strips: the header alone shows that a
  // 20-byte file cannot hold its table.
  std::vector<std::uint8_t> file(kPackHeaderBytes, 0xa5);
  // Count and plain length agree, so only the file size can refuse this header. In 32 bits 20 + 12
  // * 0xFFFFFFFF would wrap to 8 and seem to fit.
  encodeHeader(PackHeader{1, 0xFFFFFFFFu, 0xFFFFFFFFu}, file.data());
  PackHeader h;
  EXPECT_EQ(decodeHeader(file.data(), file.size(), file.size(), &h), PackFault::Truncated);
}

TEST(Crc32, MatchesTheStandardCheckValue) {
  EXPECT_EQ(crc32(0, "123456789", 9), 0xCBF43926u);
  // A result passed back in as the first argument continues the sum, so data can be fed in pieces.
  EXPECT_EQ(crc32(crc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
  EXPECT_EQ(crc32(0, "", 0), 0u);
}

}  // namespace
}  // namespace qelvm::tool
