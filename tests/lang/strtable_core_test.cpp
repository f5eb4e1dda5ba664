// The string-table walk over blocks that tell the truth and blocks that do
// not.  Each block lies in a heap block of exactly its size, so that under
// the sanitizers a read past it is a failure.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lang/moduleimage.h"
#include "lang/strtable_core.h"

namespace {

using qelvm::test::emptyEntries;
using qelvm::test::words;

// Builds string-table blocks by hand and checks which entries the walk finds in them. An entry is
// a 16-bit count followed by that many 16-bit units; the helper takes the count and the units
// present separately, so a block can claim more text than it holds. The walk must step over all
// earlier entries to reach an index, so one bad count hides those after it but not those before. A
// last test checks how string identifiers map to blocks.
std::string entry(unsigned count, unsigned unitsPresent) {
  std::string out = words({count});
  for (unsigned i = 0; i < unitsPresent; ++i) out += words({'a' + i});
  return out;
}

struct Case {
  const char *what;
  std::string block;
  unsigned index;
  bool found;
  // The offset is in bytes and points at the text, just past the count; the length is in 16-bit
  // units.
  std::size_t offset, units;
};

TEST(FindStringEntry, FollowsOnlyCountsTheBlockHolds) {
  // Entry 0 fills bytes 0 to 7, entry 1 is the count at 8, and entry 2 has its count at 10 and
  // text at 12. Twelve empty entries take 14 to 37, so entry 15 has its count at 38, its text at
  // 40 and ends the block at 44.
  const std::string full = entry(3, 3) + entry(0, 0) + entry(1, 1) + emptyEntries(12) + entry(2, 2);
  const Case cases[] = {
      {"first entry", full, 0, true, 2, 3},
      {"empty entry", full, 1, true, 10, 0},
      {"after an empty one", full, 2, true, 12, 1},
      {"last entry, ending the block", full, 15, true, 40, 2},
      {"index past the sixteen", full, 16, false, 0, 0},
      {"empty block", "", 0, false, 0, 0},
      {"one byte", std::string(1, '\0'), 0, false, 0, 0},
      {"a count and no room for its text", words({1}), 0, false, 0, 0},
      {"0x7FFF units at the end of the block", emptyEntries(15) + words({0x7FFF}), 15, false, 0, 0},
      {"0xFFFF units", words({0xFFFF}) + "ab", 0, false, 0, 0},
      {"an entry one unit shorter than its count", entry(4, 3), 0, false, 0, 0},
      {"an entry half a unit short", entry(2, 1) + "x", 0, false, 0, 0},
      {"entries before a short one still found", entry(1, 1) + entry(5, 2), 0, true, 2, 1},
      {"a chain running off the block", entry(1, 1) + entry(5, 2), 2, false, 0, 0},
      {"a block shorter than sixteen entries", entry(2, 2), 1, false, 0, 0},
      {"an odd byte at the end", entry(2, 2) + "x", 0, true, 2, 2},
      {"an odd byte where a count would be", entry(2, 2) + "x", 1, false, 0, 0},
  };
  for (const Case &c : cases) {
    std::vector<unsigned char> exact(c.block.begin(), c.block.end());
    std::size_t offset = 0xa5, units = 0xa5;
    bool found = qelvm::lang::findStringEntry(exact.empty() ? nullptr : exact.data(), exact.size(),
                                              c.index, &offset, &units);
    EXPECT_EQ(found, c.found) << c.what;
    // Offset and units are compared only for found entries; the zeros in the other rows are
    // placeholders.
    if (c.found && found) {
      EXPECT_EQ(offset, c.offset) << c.what;
      EXPECT_EQ(units, c.units) << c.what;
      EXPECT_LE(offset + 2 * units, exact.size()) << c.what;
    }
  }
}

TEST(StringBlockOf, SixteenEntriesABlockFromOne) {
  // The block is the identifier divided by 16, plus 1: 15 gives 1, 16 gives 2, and 0xFFFF gives
  // 0xFFF + 1 = 0x1000.
  EXPECT_EQ(qelvm::lang::stringBlockOf(0), 1u);
  EXPECT_EQ(qelvm::lang::stringBlockOf(15), 1u);
  EXPECT_EQ(qelvm::lang::stringBlockOf(16), 2u);
  EXPECT_EQ(qelvm::lang::stringBlockOf(0x4000), 0x401u);
  EXPECT_EQ(qelvm::lang::stringBlockOf(0xFFFF), 0x1000u);
}

}  // namespace
