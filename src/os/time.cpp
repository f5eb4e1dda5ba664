// Time on Windows.
#include "os/time.h"

#include <cstring>

#include <windows.h>

#include "os/error.h"
#include "os/filetime.h"

namespace qelvm::os {

static_assert(sizeof(Calendar) == sizeof(SYSTEMTIME));

namespace {

SYSTEMTIME toSystemTime(const Calendar &calendar) {
  SYSTEMTIME out;
  std::memcpy(&out, &calendar, sizeof out);
  return out;
}

}  // namespace

VMError dosToFileTime(DosDateTime value, FileTime *out) {
  FILETIME local;
  if (!DosDateTimeToFileTime(HIWORD(value), LOWORD(value), &local)) return mapOsError();
  *out = fromFileTime(local);
  return VME_OK;
}

bool fileTimeToDos(FileTime time, DosDateTime *out) {
  const FILETIME in = toFileTime(time);
  WORD date = 0;
  WORD clock = 0;
  if (!FileTimeToDosDateTime(&in, &date, &clock)) return false;
  *out = static_cast<DosDateTime>(date) << 16 | clock;
  return true;
}

VMError localToUniversal(FileTime local, FileTime *universal) {
  const FILETIME in = toFileTime(local);
  FILETIME out;
  if (!LocalFileTimeToFileTime(&in, &out)) return mapOsError();
  *universal = fromFileTime(out);
  return VME_OK;
}

VMError universalToLocal(FileTime universal, FileTime *local) {
  const FILETIME in = toFileTime(universal);
  FILETIME out;
  if (!FileTimeToLocalFileTime(&in, &out)) return mapOsError();
  *local = fromFileTime(out);
  return VME_OK;
}

bool calendarOf(FileTime time, Calendar *calendar) {
  const FILETIME in = toFileTime(time);
  SYSTEMTIME parts;
  if (!FileTimeToSystemTime(&in, &parts)) return false;
  std::memcpy(calendar, &parts, sizeof parts);
  return true;
}

bool now(FileTime *universal) {
  SYSTEMTIME parts;
  GetSystemTime(&parts);
  FILETIME out;
  if (!SystemTimeToFileTime(&parts, &out)) return false;
  *universal = fromFileTime(out);
  return true;
}

// The user's own patterns: LOCALE_USER_DEFAULT (0x0400).  The system
// default (0x0800) would ignore what the user set for dates and times.
int dateText(const Calendar &calendar, char *out, int size) {
  const SYSTEMTIME parts = toSystemTime(calendar);
  return GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &parts, nullptr, out, size);
}

int timeText(const Calendar &calendar, char *out, int size) {
  const SYSTEMTIME parts = toSystemTime(calendar);
  return GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &parts, nullptr, out, size);
}

void pause(unsigned milliseconds) { Sleep(milliseconds); }

}  // namespace qelvm::os
