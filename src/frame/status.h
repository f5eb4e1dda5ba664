// Status words: the one mapping from an operating-system error number to
// the library's status word.  Platform-free core; mapOsError() in
// oserror.h applies it to the platform's last error.
#pragma once

#include "qelvm32.h"

namespace qelvm {

// 0..88 unchanged, 110 -> VME_OPEN, 112 -> 99 (disk full), else 0xFFFF.
VMError statusFromOsError(unsigned long error);

}  // namespace qelvm
