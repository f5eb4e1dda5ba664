// mapOsError() under the name the file manager's room calls it by, until
// that room joins the platform room (src/os/README.md, "Second phase"):
// then this header goes.  The function and its contract are os/error.h's.
#pragma once

#include "os/error.h"

namespace qelvm {

using os::mapOsError;

}  // namespace qelvm
