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
inline constexpr unsigned long kErrorFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
inline constexpr unsigned long kErrorPathNotFound = 3;  // ERROR_PATH_NOT_FOUND

// The status word of the platform call that has just failed on this
// thread.  Windows keeps the last error per thread and most calls leave it
// alone on success, so it is read right after the failure, before any
// other platform call.
VMError mapOsError();

}  // namespace qelvm::os
