// The platform's errors on Windows.
#include "os/error.h"

#include <windows.h>

#include "frame/status_core.h"

namespace qelvm::os {

static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kErrorPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kErrorNotSameDevice == ERROR_NOT_SAME_DEVICE);
static_assert(kErrorSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(kErrorLockViolation == ERROR_LOCK_VIOLATION);
static_assert(kErrorNegativeSeek == ERROR_NEGATIVE_SEEK);
static_assert(kErrorFilenameExcedRange == ERROR_FILENAME_EXCED_RANGE);

VMError mapOsError() { return statusFromOsError(GetLastError()); }

}  // namespace qelvm::os
