// File times in the packed MS-DOS form, always local time: a file's
// last-write stamp, the current time, its text, and the conversion to the
// platform's file time.
//
//   1. DosDateTime conversions
//   2. The detached mode's stamps
//   3. FMTime, FMSysTime
//   4. FormatDateTime
#include "fm/times.h"

#include "fm/native.h"
#include "frame/oserror.h"

namespace qelvm::fm {

// ---- 1. DosDateTime conversions ---------------------------------------------

VMError dosDateTimeToFileTime(DosDateTime value, FILETIME *out) {
  return DosDateTimeToFileTime(HIWORD(value), LOWORD(value), out) ? 0 : VME_FAILED;
}

bool dosDateTimeToUniversal(DosDateTime value, FILETIME *utc) {
  FILETIME local;
  return dosDateTimeToFileTime(value, &local) == 0 && LocalFileTimeToFileTime(&local, utc);
}

namespace {

// The smallest and largest stamps the packed form holds: 1 January 1980
// 00:00:00 and 31 December 2107 23:59:58.
constexpr DosDateTime kEarliest = (0u << 25 | 1u << 21 | 1u << 16);
constexpr DosDateTime kLatest = (127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u);

// A file time in the packed form (local time for every stamp the host
// sees; universal time for the detached mode's notes).  Times outside
// 1980..2107, which the packed form cannot hold, are pinned to its nearest
// end so that a stamp is always had (the write-access check and detached
// files depend on one).  The range is checked here: not every platform's
// conversion refuses a year past 2107 (some wrap it).
DosDateTime packTime(const FILETIME &local) {
  SYSTEMTIME parts;
  // Only a time beyond the year 30,000 has no calendar form.
  if (!FileTimeToSystemTime(&local, &parts) || parts.wYear > 2107) return kLatest;
  if (parts.wYear < 1980) return kEarliest;
  WORD date = 0;
  WORD time = 0;
  if (!FileTimeToDosDateTime(&local, &date, &time)) return kEarliest;
  return static_cast<DosDateTime>(date) << 16 | time;
}

// A file's last-write time as the local stamp FMTime gives.
bool localStamp(const FILETIME &utc, DosDateTime &stamp) {
  FILETIME local;
  if (!FileTimeToLocalFileTime(&utc, &local)) return false;
  stamp = packTime(local);
  return true;
}

}  // namespace

// ---- 2. The detached mode's stamps --------------------------------------------

namespace {

// The notes: a small table of the last releases, by the FileSpec's name
// (a 64-bit hash of it) and local stamp, each holding the same stamp in
// universal time.  A note can be overwritten by a later release that
// lands in its slot; without its note a take-back compares local stamps,
// as FMTime gives them.
struct StampNote {
  unsigned long long name;  // hash of the name; 0: no note
  DosDateTime local;
  DosDateTime universal;
};
constexpr unsigned kNotes = 256;
StampNote g_notes[kNotes];

// FNV-1a over the name's bytes (never 0).
unsigned long long nameHash(const FileSpec *spec) {
  unsigned long long h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < sizeof spec->name && spec->name[i]; ++i) {
    h = (h ^ static_cast<unsigned char>(spec->name[i])) * 0x100000001b3ull;
  }
  return h | 1;
}

StampNote &noteSlot(unsigned long long name, DosDateTime local) {
  const unsigned long long h = (name ^ local) * 0x9E3779B97F4A7C15ull;
  return g_notes[(h >> 32) % kNotes];
}

}  // namespace

DosDateTime releaseStamp(const FileSpec *spec, const FILETIME &lastWrite) {
  DosDateTime local = 0;
  if (!localStamp(lastWrite, local)) return 0;
  const unsigned long long name = nameHash(spec);
  noteSlot(name, local) = {name, local, packTime(lastWrite)};
  return local;
}

VMError changeSince(const FileSpec *spec, const FILETIME &now) {
  const unsigned long long name = nameHash(spec);
  const StampNote &note = noteSlot(name, spec->savedStamp);
  if (note.name == name && note.local == spec->savedStamp) {
    return note.universal < packTime(now) ? VME_CHANGED : 0;
  }
  DosDateTime local;
  if (!localStamp(now, local)) return mapOsError();
  return spec->savedStamp < local ? VME_CHANGED : 0;
}

}  // namespace qelvm::fm

using namespace qelvm;
using namespace qelvm::fm;

// ---- 3. FMTime, FMSysTime -----------------------------------------------------

/* ===== FMTime (QELVM32.@23) ===== */
// 0 (also for file systems without file times, *out 0), 2 for an empty
// name, the mapped error of the look-up, VME_NOSPEC for a null argument.
// The time is the file's own (see factsOf): its handle's, or a short
// open's; the directory search only for wildcards, directories and files
// the short open is refused for.
extern "C" VMError QELVMAPI FMTime(FileSpec *spec, DosDateTime *out) {
  if (!out) return VME_NOSPEC;
  *out = 0;
  if (!spec) return VME_NOSPEC;
  if (spec->fsId != FS_NATIVE && spec->fsId != FS_STORAGE) return 0;
  if (!spec->name[0]) return ERROR_FILE_NOT_FOUND;

  // The file need not be open.
  FileFacts facts;
  if (!factsOf(spec, facts) || !localStamp(facts.lastWrite, *out)) return mapOsError();
  return 0;
}

/* ===== FMSysTime (QELVM32.@24) ===== */
extern "C" void QELVMAPI FMSysTime(DosDateTime *out) {
  if (!out) return;
  SYSTEMTIME now;
  GetSystemTime(&now);
  FILETIME utc;
  FILETIME local;
  if (!SystemTimeToFileTime(&now, &utc) || !FileTimeToLocalFileTime(&utc, &local)) {
    *out = 0;
    return;
  }
  *out = packTime(local);
}

// ---- 4. FormatDateTime --------------------------------------------------------

/* ===== FormatDateTime (QELVM32.@153) ===== */
// Writes "<short date>, <time without seconds>" in the user's locale into
// out (size characters, terminator included).  Always 0.  Nothing is ever
// written past out[size - 1]: with no room for the time the text is the
// date alone, with no room for the date (or a value that is no date) it is
// empty.
extern "C" VMError QELVMAPI FormatDateTime(const DosDateTime *value, char *out, VMLong size) {
  // The user's own patterns: LOCALE_USER_DEFAULT (0x0400).  The system
  // default (0x0800) would ignore what the user set for dates and times.
  constexpr LCID kUserDefault = LOCALE_USER_DEFAULT;
  if (!out || size <= 0) return 0;
  out[0] = 0;
  FILETIME file;
  SYSTEMTIME parts;
  if (!value || dosDateTimeToFileTime(*value, &file) || !FileTimeToSystemTime(&file, &parts)) return 0;

  // n counts the date's terminator, so ", " goes at n - 1 and the time at
  // n + 1.
  int n = GetDateFormatA(kUserDefault, DATE_SHORTDATE, &parts, nullptr, out, size);
  if (n <= 0) {
    out[0] = 0;
    return 0;
  }
  if (n + 1 >= size) return 0;
  out[n - 1] = ',';
  out[n] = ' ';
  if (GetTimeFormatA(kUserDefault, TIME_NOSECONDS, &parts, nullptr, out + n + 1, size - n - 1) <= 0) {
    out[n - 1] = 0;
  }
  return 0;
}
