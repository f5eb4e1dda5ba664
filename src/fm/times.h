// DosDateTime conversions shared by the file manager.
#pragma once

#include <windows.h>

#include "fm/native.h"
#include "qelvm32.h"

namespace qelvm::fm {

// DosDateTime (local time, no time-zone change here) to a FILETIME:
// 0, or 0xFFFF when the platform rejects the value.
VMError dosDateTimeToFileTime(DosDateTime value, FILETIME *out);

// The same value, taken as local time, as universal file time (the form
// SetFileTime wants).  False when it does not convert; the platform's last
// error then says why.
bool dosDateTimeToUniversal(DosDateTime value, FILETIME *utc);

// The detached mode's stamps.  savedStamp holds local time, converted with
// the bias of the moment of the release, and the take-back converts the
// file's time with the bias of its own moment: across a change to or from
// daylight saving time the two differ by the change, so that an unchanged
// file looks changed, or a change within the hour looks old.  A release
// therefore also notes the stamp in universal time, by the FileSpec's
// name and the local stamp it gave, and the take-back compares universal
// stamps where it finds that note (the record keeps only the local stamp,
// which is what the host reads there).
//
// releaseStamp: the local stamp of lastWrite for savedStamp (0 when the
// time does not convert), noted as above.  changeSince: 0 when the file,
// now last written at `now`, is not newer than the spec's savedStamp,
// VME_CHANGED when it is, the mapped error when its time does not convert.
DosDateTime releaseStamp(const FileSpec *spec, const FILETIME &lastWrite);
VMError changeSince(const FileSpec *spec, const FILETIME &now);

}  // namespace qelvm::fm
