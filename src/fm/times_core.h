// File times: the DosDateTime conversions shared by the file manager, the
// detached mode's stamps, and the cores of FMTime, FMSysTime and
// FormatDateTime (times.cpp).
#pragma once

#include "fm/os.h"
#include "qelvm32.h"

namespace qelvm::fm {

// The same value, taken as local time, as universal file time (the form
// a file's last-write time is set in).  0, or the mapped error of the
// conversion that failed.
VMError dosDateTimeToUniversal(DosDateTime value, os::FileTime *utc);

// The detached mode's stamps.  savedStamp holds local time, converted with
// the bias of the moment of the release, and the take-back converts the
// file's time with the bias of its own moment: across a change to or from
// daylight saving time the two differ by the change, so that an unchanged
// file looks changed, or a change within the hour looks old.  A release
// therefore also notes the stamp in universal time, by the FileSpec's
// name and the local stamp it gave, and the take-back compares universal
// stamps where it finds that note (the record keeps only the local stamp,
// which is what the host reads there).  On FAT volumes, which store local
// time, the universal time is what moves with the clock: there the local
// stamps are compared.  The note holds the file's length too: Windows
// guarantees a file's last-write time only once the handle that writes it
// closes (FAT stamps it at cleanup or flush, a write through a mapped view
// does not move it at all), so a program that writes and keeps the file
// open can leave the time where it was, while the length is current
// across handles.
//
// releaseStamp: the local stamp of the file's last write for savedStamp
// (0 when the time does not convert), noted as above with its length.
// changeSince: 0 when the file, as it is `now`, is not newer than the
// FileSpec's savedStamp and (where noted) as long as at the release,
// VME_CHANGED when it is, the mapped error when its time does not convert.
DosDateTime releaseStamp(const FileSpec *spec, const os::FileFacts &facts);
VMError changeSince(const FileSpec *spec, const os::FileFacts &now);

// A file's last-write time (universal) as the local stamp FMTime gives:
// VME_OK, or the mapped error of the conversion (stamp then untouched).
VMError localStamp(os::FileTime utc, DosDateTime &stamp);

// The cores of FMTime (spec and out not null: *out 0, then the kind's
// time), FMSysTime (out not null) and FormatDateTime (which checks its
// own pointers).
VMError fmTime(FileSpec *spec, DosDateTime *out);
void fmSysTime(DosDateTime *out);
VMError formatDateTime(const DosDateTime *value, char *out, VMLong size);

}  // namespace qelvm::fm
