// The platform's errors on Windows.
#include "os/error.h"

#include <windows.h>

#include "frame/status_core.h"

namespace qelvm::os {

static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kErrorPathNotFound == ERROR_PATH_NOT_FOUND);

VMError mapOsError() { return statusFromOsError(GetLastError()); }

}  // namespace qelvm::os
