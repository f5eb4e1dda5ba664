// The platform's errors: the error numbers the library names, and the one
// way a failed platform call becomes a status word.
//
// A function of the room whose platform call fails returns mapOsError() at
// the point of failure: the calling thread's last error through
// statusFromOsError (frame/status_core.h, where the mapping is written), so
// that the status word is never VME_OK.  Above the room, an error that the
// library decides on itself (a name it refuses, a module it does not hold)
// is statusFromOsError(os::kErrorX): never the raw number, and never the
// last error set only to be mapped (the host would find it changed).
#pragma once

#include "qelvm32.h"

namespace qelvm::os {

// The platform's error numbers the library names (error.cpp checks each).
// Errors 1 to 88 are their own status words, so the library tells causes
// apart by comparing a status with these.
inline constexpr unsigned long kErrorFileNotFound = 2;          // ERROR_FILE_NOT_FOUND
inline constexpr unsigned long kErrorPathNotFound = 3;          // ERROR_PATH_NOT_FOUND
inline constexpr unsigned long kErrorAccessDenied = 5;          // ERROR_ACCESS_DENIED
inline constexpr unsigned long kErrorNotSameDevice = 17;        // ERROR_NOT_SAME_DEVICE
inline constexpr unsigned long kErrorSharingViolation = 32;     // ERROR_SHARING_VIOLATION
inline constexpr unsigned long kErrorLockViolation = 33;        // ERROR_LOCK_VIOLATION
inline constexpr unsigned long kErrorNegativeSeek = 131;        // ERROR_NEGATIVE_SEEK
inline constexpr unsigned long kErrorFilenameExcedRange = 206;  // ERROR_FILENAME_EXCED_RANGE

// The status word of the platform call that has just failed on this
// thread.  Windows keeps the last error per thread and most calls leave it
// alone on success, so it is read right after the failure, before any
// other platform call.
VMError mapOsError();

}  // namespace qelvm::os
