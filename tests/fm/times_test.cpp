// File times in the packed MS-DOS form, local time, through the DLL.
#include <cstring>

#include <string>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "qelvm32.h"
#include "support/status.h"

namespace {

using qelvm::test::Scratch;

class Times : public Scratch {};

constexpr DosDateTime pack(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<DosDateTime>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 |
                                  minute << 5 | second / 2);
}

TEST_F(Times, FMTimeReadsTheLocalLastWriteStamp) {
  writeFile(path("a.txt"), "abc");
  SYSTEMTIME local = {2021, 7, 0, 14, 13, 45, 31, 500};
  setLocalWriteTime(path("a.txt"), local);
  FileSpec spec = nativeSpec(path("a.txt"));
  DosDateTime stamp = 0xa5a5a5a5;
  EXPECT_STATUS(FMTime(&spec, &stamp), VME_OK);
  EXPECT_EQ(stamp, pack(2021, 7, 14, 13, 45, 30));  // seconds in two-second units
  // The file need not be open, nor be a native FileSpec.
  spec.fsId = FS_STORAGE;
  EXPECT_STATUS(FMTime(&spec, &stamp), VME_OK);
  EXPECT_EQ(stamp, pack(2021, 7, 14, 13, 45, 30));
}

TEST_F(Times, FMTimeFailures) {
  struct Case {
    VMShort fsId;
    std::string name;
    VMError status;
  } cases[] = {
      {FS_NATIVE, "", ERROR_FILE_NOT_FOUND},
      {FS_NATIVE, path("missing.txt"), ERROR_FILE_NOT_FOUND},
      {FS_NATIVE, path("nodir\\x.txt"), ERROR_PATH_NOT_FOUND},
      {FS_STORAGE, "", ERROR_FILE_NOT_FOUND},
      {1, path("whatever"), VME_OK},  // file systems without file times
      {FS_RESERVED, "", VME_OK},
  };
  for (const Case &c : cases) {
    FileSpec spec;
    std::memset(&spec, 0, sizeof spec);
    spec.fsId = c.fsId;
    std::strcpy(spec.name, c.name.c_str());
    DosDateTime stamp = 0xa5a5a5a5;
    EXPECT_STATUS(FMTime(&spec, &stamp), c.status) << c.name;
    EXPECT_EQ(stamp, 0u) << c.name;
  }
  // A name filling the whole field without its terminator names no file.
  FileSpec spec;
  std::memset(&spec, 'x', sizeof spec);
  spec.fsId = FS_NATIVE;
  DosDateTime stamp = 1;
  EXPECT_STATUS(FMTime(&spec, &stamp), VME_FAILED);
  EXPECT_STATUS(FMTime(nullptr, &stamp), VME_NOSPEC);
  EXPECT_STATUS(FMTime(&spec, nullptr), VME_NOSPEC);
}

// Times the packed form holds come back as they are, up to both ends of
// its range; times outside are pinned to the nearer end.
TEST_F(Times, FMTimePinsStampsOutsideThePackedRange) {
  struct Case {
    SYSTEMTIME local;
    DosDateTime stamp;
  } cases[] = {
      {{1975, 3, 0, 2, 10, 0, 0, 0}, pack(1980, 1, 1, 0, 0, 0)},
      {{1979, 12, 0, 31, 23, 59, 59, 0}, pack(1980, 1, 1, 0, 0, 0)},
      {{1980, 1, 0, 1, 0, 0, 0, 0}, pack(1980, 1, 1, 0, 0, 0)},
      {{1980, 1, 0, 1, 0, 0, 2, 0}, pack(1980, 1, 1, 0, 0, 2)},
      {{2107, 6, 0, 1, 12, 0, 0, 0}, pack(2107, 6, 1, 12, 0, 0)},
      {{2107, 12, 0, 31, 23, 59, 56, 0}, pack(2107, 12, 31, 23, 59, 56)},
      {{2107, 12, 0, 31, 23, 59, 58, 0}, pack(2107, 12, 31, 23, 59, 58)},
      {{2108, 1, 0, 1, 0, 0, 0, 0}, pack(2107, 12, 31, 23, 59, 58)},
      {{2110, 1, 0, 1, 0, 0, 0, 0}, pack(2107, 12, 31, 23, 59, 58)},
  };
  writeFile(path("t.txt"), "x");
  FileSpec spec = nativeSpec(path("t.txt"));
  for (const Case &c : cases) {
    setLocalWriteTime(path("t.txt"), c.local);
    DosDateTime stamp = 0;
    EXPECT_STATUS(FMTime(&spec, &stamp), VME_OK) << c.local.wYear;
    EXPECT_EQ(stamp, c.stamp) << c.local.wYear << "-" << c.local.wMonth << "-" << c.local.wDay;
  }
}

// Seconds between a packed stamp and a local calendar time.
double secondsApart(DosDateTime stamp, const SYSTEMTIME &local) {
  FILETIME a, b;
  EXPECT_TRUE(DosDateTimeToFileTime(HIWORD(stamp), LOWORD(stamp), &a));
  EXPECT_TRUE(SystemTimeToFileTime(&local, &b));
  auto ticks = [](const FILETIME &t) {
    return (static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return (ticks(b) - ticks(a)) / 1e7;
}

TEST(SysTime, IsTheLocalClockInTwoSecondUnits) {
  SYSTEMTIME before, after;
  DosDateTime now = 0;
  GetLocalTime(&before);
  FMSysTime(&now);
  GetLocalTime(&after);
  // The stamp is truncated to an even second: at most 2 s behind the clock
  // read before, never ahead of the one read after.
  EXPECT_LE(secondsApart(now, before), 2.0);
  EXPECT_GE(secondsApart(now, after), 0.0);
  FMSysTime(nullptr);
}

// The platform's own text for the same value, as FormatDateTime builds it.
std::string platformText(const SYSTEMTIME &t) {
  char date[128], time[128];
  EXPECT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, sizeof date), 0);
  EXPECT_GT(GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &t, nullptr, time, sizeof time), 0);
  return std::string(date) + ", " + time;
}

TEST(FormatDateTime, MatchesThePlatformsDateAndTimeFormatting) {
  struct Case {
    SYSTEMTIME t;
  } cases[] = {
      {{1999, 12, 0, 31, 23, 59, 58, 0}},
      {{1980, 1, 0, 1, 0, 0, 0, 0}},
      {{2024, 2, 0, 29, 9, 5, 12, 0}},
  };
  for (const Case &c : cases) {
    DosDateTime value = pack(c.t.wYear, c.t.wMonth, c.t.wDay, c.t.wHour, c.t.wMinute, c.t.wSecond);
    char out[128];
    std::memset(out, 0xa5, sizeof out);
    EXPECT_STATUS(FormatDateTime(&value, out, sizeof out), VME_OK);
    EXPECT_EQ(std::string(out), platformText(c.t));
  }
}

TEST(FormatDateTime, NeverWritesPastItsRoom) {
  SYSTEMTIME t = {1999, 12, 0, 31, 23, 59, 58, 0};
  DosDateTime value = pack(1999, 12, 31, 23, 59, 58);
  std::string full = platformText(t);
  char date[128];
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, sizeof date);
  for (VMLong size = 1; size <= static_cast<VMLong>(full.size()) + 1; ++size) {
    char out[160];
    std::memset(out, 0xa5, sizeof out);
    EXPECT_STATUS(FormatDateTime(&value, out, size), VME_OK);
    std::size_t len = strnlen(out, size);
    ASSERT_LT(len, static_cast<std::size_t>(size)) << size;  // terminated inside
    for (std::size_t i = size; i < sizeof out; ++i)
      ASSERT_EQ(static_cast<VMByte>(out[i]), 0xa5) << size;
    // The whole text when it fits, else the date alone, else nothing.
    std::string text(out);
    if (size > static_cast<VMLong>(full.size())) {
      EXPECT_EQ(text, full);
    } else if (size > static_cast<VMLong>(std::strlen(date))) {
      EXPECT_EQ(text, date) << size;
    } else {
      EXPECT_EQ(text, "") << size;
    }
  }
  // No date at all (month 0) gives an empty text; no room changes nothing.
  DosDateTime bad = 0;
  char out[8] = {'z', 'z'};
  EXPECT_STATUS(FormatDateTime(&bad, out, sizeof out), VME_OK);
  EXPECT_EQ(out[0], 0);
  out[0] = 'z';
  EXPECT_STATUS(FormatDateTime(&value, out, 0), VME_OK);
  EXPECT_EQ(out[0], 'z');
  EXPECT_STATUS(FormatDateTime(nullptr, out, sizeof out), VME_OK);
}

}  // namespace
