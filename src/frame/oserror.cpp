#include "frame/oserror.h"

#include <windows.h>

#include "frame/status.h"

namespace qelvm {

VMError mapOsError() { return statusFromOsError(GetLastError()); }

}  // namespace qelvm
