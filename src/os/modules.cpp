// Modules and resources on Windows.
#include "os/modules.h"

#include <windows.h>

#include "os/process.h"

namespace qelvm::os {

Module loadDataModule(const char *path) {
  const unsigned previous = quietErrorMode();
  HMODULE module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  restoreErrorMode(previous);
  return reinterpret_cast<ULONG_PTR>(module) < 32 ? nullptr : module;
}

void freeModule(Module module) { FreeLibrary(static_cast<HMODULE>(module)); }

Resource findResource(Module module, const char *type, const char *name) {
  return FindResourceA(static_cast<HMODULE>(module), name, type);
}

LoadedResource loadResource(Module module, Resource resource) {
  return LoadResource(static_cast<HMODULE>(module), static_cast<HRSRC>(resource));
}

void *lockResource(LoadedResource loaded) { return LockResource(static_cast<HGLOBAL>(loaded)); }

VMDWord statedSize(Module module, Resource resource) {
  return SizeofResource(static_cast<HMODULE>(module), static_cast<HRSRC>(resource));
}

}  // namespace qelvm::os
