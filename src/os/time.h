// Time: file times and their conversions, the calendar, the clock, dates
// and times as the user's locale writes them, and waiting.
#pragma once

#include "qelvm32.h"

namespace qelvm::os {

// 100-ns ticks since 1 January 1601, in universal time unless a name says
// local.
using FileTime = unsigned long long;

// A time in calendar form (the fields of the platform's SYSTEMTIME).
struct Calendar {
  VMWord year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

// A packed MS-DOS date and time to a file time, without a change of zone.
VMError dosToFileTime(DosDateTime value, FileTime *out);

// A packed MS-DOS date and time from a file time (years 1980 to 2107; not
// every platform refuses one beyond: Wine wraps it, 2110 becoming 1982).
// False when it does not convert.
bool fileTimeToDos(FileTime time, DosDateTime *out);

// Local and universal time, with the bias in effect at the moment of the
// call (so across a change to or from daylight saving time the same
// universal time converts to another local time).
VMError localToUniversal(FileTime local, FileTime *universal);
VMError universalToLocal(FileTime universal, FileTime *local);

// A file time in calendar form; false only beyond the year 30,000.
bool calendarOf(FileTime time, Calendar *calendar);

// The current time (universal); false when it does not convert.
bool now(FileTime *universal);

// The date (short form) and the time (without seconds) of calendar in the
// user's locale into out (size characters, terminator included): the
// characters written with the terminator, or 0 when it does not fit.
int dateText(const Calendar &calendar, char *out, int size);
int timeText(const Calendar &calendar, char *out, int size);

// Waits at least `milliseconds` ms.  Windows ends the wait at a tick of
// the system timer, 15.6 ms apart at its default resolution, so a short
// wait can last up to a tick longer; Wine waits about the time asked.
void pause(unsigned milliseconds);

}  // namespace qelvm::os
