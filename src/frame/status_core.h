// Status words: the one mapping from an operating-system error number to
// the library's status word.  Platform-free core; the room's mapOsError()
// (os/error.h) applies it to the platform's last error.
#pragma once

#include "qelvm32.h"

namespace qelvm {

// The status word of a failed platform call from its error number: the
// mapping as the public header's "Status words" give it (its one home),
// error 0 among it.
VMError statusFromOsError(unsigned long error);

}  // namespace qelvm
