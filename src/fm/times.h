// DosDateTime conversions shared by the file manager.
#pragma once

#include <windows.h>

#include "qelvm32.h"

namespace qelvm::fm {

// DosDateTime (local time, no time-zone change here) to a FILETIME:
// 0, or 0xFFFF when the platform rejects the value.
VMError dosDateTimeToFileTime(DosDateTime value, FILETIME *out);

// The same value, taken as local time, as universal file time (the form
// SetFileTime wants).  False when it does not convert; the platform's last
// error then says why.
bool dosDateTimeToUniversal(DosDateTime value, FILETIME *utc);

}  // namespace qelvm::fm
