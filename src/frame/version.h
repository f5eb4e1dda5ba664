// Platform kind as VMGetSystemVersion reports it; asked anew on every call.
#pragma once

#include "qelvm32.h"

namespace qelvm {

enum PlatformKind : VMDWord { kWin32s = 2, kWinNT = 3, kWin95 = 4 };

VMDWord systemVersion();

}  // namespace qelvm
