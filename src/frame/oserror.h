// mapOsError(): the platform's last error as a status word.  Every failed
// platform file call in the library is reported as `return mapOsError();`;
// the word is never 0, even when the platform left the last error at 0.
#pragma once

#include "qelvm32.h"

namespace qelvm {

VMError mapOsError();

}  // namespace qelvm
