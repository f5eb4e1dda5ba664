/*
 * Translates a failed call's system error number into a status word through ordered tests, keeping
 * no state.
 */
#include "frame/status_core.h"

namespace qelvm {

namespace {
constexpr unsigned long kOpenFailed = 110;  // ERROR_OPEN_FAILED
constexpr unsigned long kDiskFull = 112;    // ERROR_DISK_FULL
constexpr unsigned long kLastPassed = 88;   // highest OS error passed through
}  // namespace

VMError statusFromOsError(unsigned long error) {
  // Must come before the range test, which would let 0 through as VME_OK.
  if (error == 0) return VME_FAILED;
  if (error <= kLastPassed) return static_cast<VMError>(error);
  if (error == kOpenFailed) return VME_OPEN;
  if (error == kDiskFull) return VME_DISKFULL;
  return VME_FAILED;
}

}  // namespace qelvm
