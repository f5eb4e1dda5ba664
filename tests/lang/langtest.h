// Helpers of the language tests: where the language directories of this
// build lie (beside the test programs and the DLL, programDir()), and
// modules made byte by byte (moduleimage.h).
#pragma once

#include <string>

#include <windows.h>

#include "lang/moduleimage.h"
#include "support/run.h"

namespace qelvm::test {

// Language directory of a test module (tests/fixtures/lang/<name>), without
// a trailing backslash.
inline std::string fixtureLangDir(const char *name) {
  return programDir() + "fixtures\\lang\\" + name;
}

// Language directory of a shipped module (lang/<language>).
inline std::string shippedLangDir(const char *language) {
  return programDir() + "lang\\" + language;
}

// A test module loaded as data, the way the library loads language modules.
inline HMODULE loadFixture(const char *name) {
  std::string path = fixtureLangDir(name) + "\\QELVMR32.RSL";
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

}  // namespace qelvm::test
