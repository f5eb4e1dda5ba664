/*
 * Maps the calling thread's last-error code through statusFromOsError.
 */
#include "frame/oserror.h"

#include <windows.h>

#include "frame/status_core.h"

namespace qelvm {

// Call right after the failure; later platform calls may overwrite the code.
VMError mapOsError() { return statusFromOsError(GetLastError()); }

}  // namespace qelvm
