// The library's status space, for tests' expectations: every status word an
// export returns is 0, an operating-system error number 1 to 88, 98 (end of
// file), 99 (disk full), 0xFFFF, or one of the VME_ codes of qelvm32.h.
//
//   EXPECT_STATUS(call, expected)  the call's status word lies in the space
//                                  and is `expected` (ASSERT_STATUS likewise)
//   isStatusWord(s)                the test itself, for results that are not
//                                  known exactly
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "qelvm32.h"

namespace qelvm::test {

// The library's own codes, 0x4000 and up.
inline constexpr VMError kLibraryCodes[] = {
    VME_NOMEM,    VME_NOLOCK,   VME_NORESIZE, VME_CHANGED,  VME_TRANSFER, VME_NOSPEC,    VME_CREATE,
    VME_OPEN,     VME_ACCESS,   VME_NOTRANS,  VME_NOPROC,   VME_BADFS,    VME_READONLY,  VME_TEMP,
    VME_SAMEFILE, VME_NOSOURCE, VME_COPIED,   VME_LZWLIMIT, VME_LZWDATA,  VME_LZWHEADER,
};

inline bool isStatusWord(VMError s) {
  if (s <= 88 || s == VME_EOF || s == VME_DISKFULL || s == VME_FAILED) return true;
  for (VMError code : kLibraryCodes)
    if (s == code) return true;
  return false;
}

// "0x4014": each << of an AssertionResult formats into a stream of its own,
// so a std::hex there would not reach the value after it.
inline std::string hexWord(VMError s) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(s));
  return text;
}

inline ::testing::AssertionResult statusIs(const char *callText, const char *expectedText,
                                           VMError actual, VMError expected) {
  if (!isStatusWord(actual))
    return ::testing::AssertionFailure()
           << callText << " gave " << hexWord(actual) << ", which is no status word of the library";
  if (actual != expected)
    return ::testing::AssertionFailure() << callText << " gave " << hexWord(actual) << ", "
                                         << expectedText << " is " << hexWord(expected);
  return ::testing::AssertionSuccess();
}

}  // namespace qelvm::test

#define EXPECT_STATUS(call, expected) EXPECT_PRED_FORMAT2(::qelvm::test::statusIs, call, expected)
#define ASSERT_STATUS(call, expected) ASSERT_PRED_FORMAT2(::qelvm::test::statusIs, call, expected)
