// Resource slots, string entries and numbers in string entries, read from
// a test language module loaded as data.
#include <cstring>

#include <gtest/gtest.h>

#include "lang/langtest.h"
#include "qelvm32.h"
#include "support/status.h"

namespace {

using qelvm::test::loadFixture;

// Checks how resources and string entries are read from the "full" test module, which the fixture
// loads before each test and frees after it. A successful lookup takes the lowest free of seven
// slots and returns its number as the handle, with 0 for failure; locking gives the bytes and
// unlocking frees the slot. Tests that expect handle 1 need every slot free at the start. Outputs
// are preset to a pattern, so that an unwanted write shows.
const char *const kRcData = MAKEINTRESOURCEA(10);
const char *const kSample = "SAMPLE";

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    module = loadFixture("full");
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override { FreeLibrary(module); }
  HMODULE module = nullptr;
};

TEST_F(Resources, SevenSlotsThenNoneAndHandlesAreReused) {
  for (VMWord expect = 1; expect <= 7; ++expect) {
    EXPECT_EQ(vrGetResource(module, kRcData, kSample), expect);
  }
  // All seven slots are taken, so the eighth request gets 0. Unlocking 3 leaves that slot as the
  // only free one, so the next handle is 3 and the one after it 0 again.
  EXPECT_EQ(vrGetResource(module, kRcData, kSample), 0);
  EXPECT_EQ(vrUnlockResource(3), 0u);
  EXPECT_EQ(vrGetResource(module, kRcData, kSample), 3);
  EXPECT_EQ(vrGetResource(module, kRcData, kSample), 0);
}

TEST_F(Resources, MissingResourceUsesNoSlot) {
  EXPECT_EQ(vrGetResource(module, kRcData, "NOSUCH"), 0);
  EXPECT_EQ(vrGetResource(module, MAKEINTRESOURCEA(6), MAKEINTRESOURCEA(999)), 0);
  // Handle 1 proves that neither failed lookup above kept a slot.
  EXPECT_EQ(vrGetResource(module, kRcData, kSample), 1);
}

TEST_F(Resources, LockGivesTheBytesOfATakenSlotOnly) {
  VMWord h = vrGetResource(module, kRcData, kSample);
  ASSERT_EQ(h, 1);
  const char *data = static_cast<const char *>(vrLockResource(h));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::memcmp(data, "sample", 6), 0);
  // By integer identifier: the translation table of the module.
  VMWord t = vrGetResource(module, kRcData, MAKEINTRESOURCEA(130));
  ASSERT_EQ(t, 2);
  const unsigned char *table = static_cast<const unsigned char *>(vrLockResource(t));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table['a'], 'A');
  EXPECT_EQ(table[0x80], 0xE9);
  // Slots 1 and 2 are taken here: 3 and 7 are valid numbers but free, while 0, 8 and -1 lie
  // outside 1 to 7.
  for (VMShort bad : {0, 3, 7, 8, -1}) EXPECT_EQ(vrLockResource(bad), nullptr) << bad;
}

TEST_F(Resources, UnlockOfAFreeSlotOrOutsideHandleChangesNothing) {
  ASSERT_EQ(vrGetResource(module, kRcData, kSample), 1);
  for (VMShort h : {0, 2, 7, 8, -3}) EXPECT_EQ(vrUnlockResource(h), 0u) << h;
  EXPECT_NE(vrLockResource(1), nullptr);
  // Handle 2 shows that slot 1 is still taken and that the stray unlocks did not disturb the
  // order.
  EXPECT_EQ(vrGetResource(module, kRcData, kSample), 2);
  EXPECT_EQ(vrUnlockResource(1), 0u);
  EXPECT_EQ(vrLockResource(1), nullptr);
}

TEST_F(Resources, GetItLockItFillsBothOrReportsTheMissingSlot) {
  VMWord handle = 0xA5A5;
  void *data = reinterpret_cast<void *>(0xA5A5A5A5);
  EXPECT_STATUS(vrGetItLockIt(module, kRcData, kSample, &handle, &data), VME_OK);
  EXPECT_EQ(handle, 1);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::memcmp(data, "sample", 6), 0);

  handle = 0xA5A5;
  data = reinterpret_cast<void *>(0xA5A5A5A5);
  EXPECT_STATUS(vrGetItLockIt(module, kRcData, "NOSUCH", &handle, &data), VME_FAILED);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(data, reinterpret_cast<void *>(0xA5A5A5A5));
}

TEST_F(Resources, LoadStringCutsTerminatesAndReportsMissingEntries) {
  char buffer[32];
  std::memset(buffer, 0xa5, sizeof buffer);
  EXPECT_EQ(vrLoadString(module, nullptr, 2, buffer, sizeof buffer), 21);
  EXPECT_STREQ(buffer, "fixture: no such file");

  std::memset(buffer, 0xa5, sizeof buffer);
  // The size counts the terminating zero: 5 bytes hold 4 characters and the zero at index 4, so
  // index 5 must keep its fill.
  EXPECT_EQ(vrLoadString(module, kRcData, 2, buffer, 5), 4);
  EXPECT_STREQ(buffer, "fixt");
  EXPECT_EQ(static_cast<unsigned char>(buffer[5]), 0xa5);

  EXPECT_EQ(vrLoadString(module, nullptr, 299, buffer, sizeof buffer), 0);

  std::memset(buffer, 0xa5, sizeof buffer);
  // With size 0 there is no room even for the terminator, so nothing is written.
  EXPECT_EQ(vrLoadString(module, nullptr, 2, buffer, 0), 0);
  EXPECT_EQ(static_cast<unsigned char>(buffer[0]), 0xa5);
  EXPECT_EQ(vrLoadString(module, nullptr, 2, nullptr, 10), 0);
}

TEST_F(Resources, GetShortIntReadsTheFirstSevenCharacters) {
  struct Case {
    VMWord id;
    VMShort value;
  };
  const Case cases[] = {
      {200, 123},    {201, -45},   {202, -45},    {203, 1234},
      {204, 7},      {205, 0},     {206, -10617},  // "1234567" wrapped
      {207, -31073}, {208, 25536}, {209, -7},     {210, -3},
  };
  for (const Case &c : cases) {
    VMShort value = static_cast<VMShort>(0xA5A5);
    EXPECT_STATUS(vrGetShortInt(module, nullptr, c.id, &value), VME_OK) << c.id;
    EXPECT_EQ(value, c.value) << c.id;
  }
  VMShort untouched = static_cast<VMShort>(0xA5A5);
  EXPECT_STATUS(vrGetShortInt(module, nullptr, 299, &untouched), VME_FAILED);
  EXPECT_EQ(untouched, static_cast<VMShort>(0xA5A5));
}

}  // namespace
