// Helpers of the language tests: where the language directories of this
// build lie (beside the test programs and the DLL).
#pragma once

#include <windows.h>

#include <string>

namespace qelvm::test {

// Directory of the running test program, with a trailing backslash.
inline std::string binDir() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\') + 1);
}

// Language directory of a test module (tests/fixtures/lang/<name>), without
// a trailing backslash.
inline std::string fixtureLangDir(const char *name) {
  return binDir() + "fixtures\\lang\\" + name;
}

// Language directory of a shipped module (lang/<language>).
inline std::string shippedLangDir(const char *language) {
  return binDir() + "lang\\" + language;
}

// A test module loaded as data, the way the library loads language modules.
inline HMODULE loadFixture(const char *name) {
  std::string path = fixtureLangDir(name) + "\\QELVMR32.RSL";
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

}  // namespace qelvm::test
