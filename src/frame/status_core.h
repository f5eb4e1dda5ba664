// Status words: the one mapping from an operating-system error number to
// the library's status word.  Platform-free core; mapOsError() in
// oserror.h applies it to the platform's last error.
#pragma once

#include "qelvm32.h"

namespace qelvm {

// The status word of a failed platform call from its error number: 1..88
// unchanged, 110 -> VME_OPEN, 112 -> 99 (disk full), else 0xFFFF.  Error 0
// (the platform set none) is 0xFFFF too: a failed call never reads as
// success.
VMError statusFromOsError(unsigned long error);

}  // namespace qelvm
