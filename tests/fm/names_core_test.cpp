// The earlier record forms and the allocation arithmetic of the file
// manager's platform-free cores, on plain buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "fm/names_core.h"
#include "fm/sizecore.h"

using namespace qelvm::fm;

namespace {

TEST(NewToOld, KeepsThreeFlagBitsTagAndACut127CharacterPath) {
  FileSpec spec;
  std::memset(&spec, 0xa5, sizeof spec);
  spec.flags = 0xFF;
  spec.tag = 0x11223344;
  std::memset(spec.name, 'n', 200);
  spec.name[200] = 0;
  OldFileSpec old;
  std::memset(&old, 0xa5, sizeof old);
  newToOld(spec, old);
  EXPECT_EQ(old.flags, 0x0007);
  VMDWord tag = old.tag;  // a packed field: read by value
  EXPECT_EQ(tag, 0x11223344u);
  EXPECT_EQ(old.zero, 0);
  EXPECT_EQ(std::strlen(old.path), 127u);
  EXPECT_EQ(old.path[127], 0);

  // A short name: every byte after its zero is cleared, unterminated
  // input never read past the field.
  std::memset(spec.name, 'x', sizeof spec.name);
  spec.name[3] = 0;
  newToOld(spec, old);
  EXPECT_STREQ(old.path, "xxx");
  for (std::size_t i = 3; i < sizeof old.path; ++i) ASSERT_EQ(old.path[i], 0) << i;
  std::memset(spec.name, 'y', sizeof spec.name);
  newToOld(spec, old);
  EXPECT_EQ(std::strlen(old.path), 127u);
}

TEST(FileSpec5to6, CopiesTheFirst142BytesOverAClearedRecord) {
  FileSpec5 old5;
  for (std::size_t i = 0; i < sizeof old5; ++i)
    ((unsigned char *)&old5)[i] = (unsigned char)(i + 1);
  FileSpec spec;
  std::memset(&spec, 0xa5, sizeof spec);
  fileSpec5to6(old5, spec);
  EXPECT_EQ(std::memcmp(&spec, &old5, sizeof old5), 0);
  const unsigned char *bytes = (const unsigned char *)&spec;
  for (std::size_t i = sizeof old5; i < sizeof spec; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(RoundToUnits, RoundsUpToWholeAllocationUnits) {
  struct Case {
    VMDWord size, unit, bytes;
  } cases[] = {
      {0, 4096, 0},
      {1, 4096, 4096},
      {4096, 4096, 4096},
      {4097, 4096, 8192},
      {100000, 512, 100352},
      {5, 0, 0},
      {0xFFFFF001u, 4096, 0},  // would need 4 GiB: cannot be had
      {0xFFFFF000u, 4096, 0xFFFFF000u},
  };
  for (const Case &c : cases)
    EXPECT_EQ(roundToUnits(c.size, c.unit), c.bytes) << c.size << "/" << c.unit;
}

}  // namespace
