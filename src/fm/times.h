// DosDateTime conversions shared by the file manager.
#pragma once

#include <windows.h>

#include "qelvm32.h"

namespace qelvm::fm {

// DosDateTime (local time, no time-zone change here) to a FILETIME:
// 0, or 0xFFFF when the platform rejects the value.
VMError dosDateTimeToFileTime(DosDateTime value, FILETIME *out);

}  // namespace qelvm::fm
