// Where a test runs, for the few tests that rely on a facility only Wine
// has (a per-program platform version, AppDefaults\<exe>\Version; block
// sizes exactly as asked).  Such a test asks underWine(), applies the
// expectation that holds where it runs, and says which with expectation():
// the test programs' main prints it as "[qelvm] expectation: ...", so that
// the kit's output shows it.  No test asserts Wine's behaviour as Windows'.
#pragma once

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

namespace qelvm::test {

// Wine's ntdll.dll exports wine_get_version; Windows' has no such export.
inline bool underWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Records which expectation the running test applies ("under Wine: ...",
// "on Windows: ...").
inline void expectation(const std::string &what) {
  ::testing::Test::RecordProperty("expectation", what);
}

// The size of a global block the library allocated: Wine's GlobalSize
// reports exactly the size asked for, Windows' "may be larger than the size
// requested".  Exactly `asked` under Wine, at least `asked` on Windows.
inline ::testing::AssertionResult blockSizeIs(HGLOBAL block, SIZE_T asked) {
  const SIZE_T size = GlobalSize(block);
  const bool wine = underWine();
  expectation(wine ? "under Wine: GlobalSize is the size asked for"
                   : "on Windows: GlobalSize is at least the size asked for");
  if (wine ? size == asked : size >= asked) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "GlobalSize " << size << (wine ? ", not " : ", below ") << asked;
}

}  // namespace qelvm::test
