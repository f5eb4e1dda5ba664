// File times in the packed MS-DOS form, always local time: the
// conversions to and from the platform's file time, the detached mode's
// stamps, and the cores of FMTime, FMSysTime and FormatDateTime
// (times.cpp).
//
//   1. DosDateTime conversions
//   2. The detached mode's stamps
//   3. A file's stamp, the current time
//   4. A stamp's text
#include "fm/times_core.h"

#include <cstddef>
#include <cstring>

#include "fm/kind_core.h"
#include "util/path_core.h"

namespace qelvm::fm {

// ---- 1. DosDateTime conversions ---------------------------------------------

VMError dosDateTimeToUniversal(DosDateTime value, os::FileTime *utc) {
  os::FileTime local;
  if (VMError status = os::dosToFileTime(value, &local)) return status;
  return os::localToUniversal(local, utc);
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
DosDateTime packTime(os::FileTime local) {
  os::Calendar parts;
  // Only a time beyond the year 30,000 has no calendar form.
  if (!os::calendarOf(local, &parts) || parts.year > 2107) return kLatest;
  if (parts.year < 1980) return kEarliest;
  DosDateTime stamp;
  return os::fileTimeToDos(local, &stamp) ? stamp : kEarliest;
}

}  // namespace

VMError localStamp(os::FileTime utc, DosDateTime &stamp) {
  os::FileTime local;
  if (VMError status = os::universalToLocal(utc, &local)) return status;
  stamp = packTime(local);
  return VME_OK;
}

// ---- 2. The detached mode's stamps --------------------------------------------

namespace {

// The notes: a small table of the last releases, by the FileSpec's name
// (a 64-bit hash of it) and local stamp, each holding the same stamp in
// universal time and the file's length.  A note can be overwritten by a
// later release that lands in its slot; without its note a take-back
// compares local stamps, as FMTime gives them.
struct StampNote {
  unsigned long long name;  // hash of the name; 0: no note
  DosDateTime local;
  DosDateTime universal;
  unsigned long long length;  // bytes
};
constexpr unsigned kNotes = 256;
StampNote g_notes[kNotes];

// FNV-1a over the name's bytes (never 0).
unsigned long long nameHash(const FileSpec *spec) {
  unsigned long long h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < sizeof spec->name && spec->name[i]; ++i) {
    h = (h ^ static_cast<unsigned char>(spec->name[i])) * 0x100000001b3ull;
  }
  return h | 1;
}

StampNote &noteSlot(unsigned long long name, DosDateTime local) {
  const unsigned long long h = (name ^ local) * 0x9E3779B97F4A7C15ull;
  return g_notes[(h >> 32) % kNotes];
}

// Whether the file's volume stores local time: FAT and FAT32 keep a file's
// times as the local time of their writing, which Windows converts with
// the bias in effect at each reading, so that after a change to or from
// daylight saving time every file's universal time has moved by the
// change, and its local time is the one that stayed.  False where the
// platform cannot tell.
bool storesLocalTime(const FileSpec *spec) {
  char name[os::kFileSystemRoom];
  if (!nameTerminated(*spec) || !os::fileSystemOf(spec->name, name)) return false;
  return std::strcmp(name, "FAT") == 0 || std::strcmp(name, "FAT32") == 0;
}

}  // namespace

DosDateTime releaseStamp(const FileSpec *spec, const os::FileFacts &facts) {
  DosDateTime local = 0;
  if (localStamp(facts.lastWrite, local)) return 0;
  const unsigned long long name = nameHash(spec);
  noteSlot(name, local) = {name, local, packTime(facts.lastWrite), facts.length};
  return local;
}

VMError changeSince(const FileSpec *spec, const os::FileFacts &now) {
  const unsigned long long name = nameHash(spec);
  const StampNote &note = noteSlot(name, spec->savedStamp);
  DosDateTime local;
  if (note.name == name && note.local == spec->savedStamp) {
    if (note.length != now.length) return VME_CHANGED;
    const bool changed = note.universal < packTime(now.lastWrite);
    // The local comparison agrees unless the clock moved to or from
    // daylight saving time since the release: then the volume decides,
    // asked only then (the question costs more than the rest of a
    // take-back).  Where the local time does not convert, the universal
    // comparison stands.
    if (localStamp(now.lastWrite, local) || (spec->savedStamp < local) == changed ||
        !storesLocalTime(spec)) {
      return changed ? VME_CHANGED : VME_OK;
    }
  } else if (VMError status = localStamp(now.lastWrite, local)) {
    return status;
  }
  return spec->savedStamp < local ? VME_CHANGED : VME_OK;
}

// ---- 3. A file's stamp, the current time ------------------------------------

VMError fmTime(FileSpec *spec, DosDateTime *out) {
  *out = 0;
  return kindOf(spec).time(spec, out);
}

void fmSysTime(DosDateTime *out) {
  os::FileTime utc, local;
  if (!os::now(&utc) || os::universalToLocal(utc, &local)) {
    *out = 0;
    return;
  }
  *out = packTime(local);
}

// ---- 4. A stamp's text ---------------------------------------------------------

VMError formatDateTime(const DosDateTime *value, char *out, VMLong size) {
  // In the user's own patterns (os::dateText, os::timeText).
  if (!out || size <= 0) return VME_OK;
  out[0] = 0;
  os::FileTime file;
  os::Calendar parts;
  if (!value || os::dosToFileTime(*value, &file) || !os::calendarOf(file, &parts)) return VME_OK;

  // n counts the date's terminator, so ", " goes at n - 1 and the time at
  // n + 1.
  int n = os::dateText(parts, out, size);
  if (n <= 0) {
    out[0] = 0;
    return VME_OK;
  }
  if (n + 1 >= size) return VME_OK;
  out[n - 1] = ',';
  out[n] = ' ';
  if (os::timeText(parts, out + n + 1, size - n - 1) <= 0) {
    out[n - 1] = 0;
  }
  return VME_OK;
}

}  // namespace qelvm::fm
