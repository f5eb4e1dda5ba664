// Modules and their resources: language modules loaded as data, and the
// resources of any module (the host's executable, when the module is
// null).
//
// A module is outside input: the sizes it states for its resources are
// the module's word only (readableBytes in memory.h bounds a read by what
// is mapped).
#pragma once

#include "qelvm32.h"

namespace qelvm::os {

// A loaded module (an HMODULE); null in the resource calls is the host's
// executable.
using Module = VMModule;
// A resource found in a module (an HRSRC), and the same resource loaded
// (the HGLOBAL of LoadResource); null is none.
using Resource = void *;
using LoadedResource = void *;

// Resource types the library names, by number.
inline constexpr VMWord kStringTable = 6;  // RT_STRING
inline constexpr VMWord kRawData = 10;     // RT_RCDATA

// A resource type or name given by number instead of by text.
inline const char *resourceNumber(VMWord number) {
  return reinterpret_cast<const char *>(static_cast<unsigned long>(number));
}

// Loads the module file at path as data, with the critical-error boxes
// off for the moment of the load (process.h): none of its code runs, its
// imports are not resolved and its resources read as from a module loaded
// to run.  A name without a directory is looked for by the loader's
// search.  Null when it cannot be loaded (a result below 32 counts as
// none, as in the 16-bit loader's results).  The handle of a module
// loaded as data is no address of an image (Windows and Wine mark it in
// its low bit; under Wine a module the process has already loaded to run
// comes back as that module's own handle): only the resource calls and
// freeModule take it.
Module loadDataModule(const char *path);
void freeModule(Module module);

// The resource name of type in module; null when there is none.
Resource findResource(Module module, const char *type, const char *name);
// The resource loaded: on Win32 a handle to where it lies in the module's
// mapping, nothing allocated, nothing to free; null when it cannot be.
LoadedResource loadResource(Module module, Resource resource);
// Its address, valid while the module stays loaded; null when there is none.
void *lockResource(LoadedResource loaded);
// The size in bytes the module states for it (0 on failure).
VMDWord statedSize(Module module, Resource resource);

}  // namespace qelvm::os
