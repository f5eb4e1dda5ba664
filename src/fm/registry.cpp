// The registry's exports: installing and uninstalling file systems, and
// FileSpecs of installed file systems.  The registry itself is
// registry_core.cpp.
#include <cstdarg>

#include "fm/registry_core.h"

using namespace qelvm::fm;

/* ===== FMInstall (QELVM32.@32) ===== */
// VME_OK; VME_NOSPEC for a null table or identifier pointer; VME_NOMEM
// when the first block cannot be had; VME_NOLOCK; the status of
// MMResizeHandle when the table cannot grow, and VME_NORESIZE when it
// already holds its 936 entries, all in use.
extern "C" VMError QELVMAPI FMInstall(const SFMProcs *procs, VMShort *fsId) {
  if (!procs || !fsId) return VME_NOSPEC;
  return fmInstall(procs, fsId);
}

/* ===== FMUninstall (QELVM32.@33) ===== */
extern "C" void QELVMAPI FMUninstall(VMShort fsId) { fmUninstall(fsId); }

/* ===== FMCreateSpec (QELVM32.@34), cdecl: the caller pops ===== */
// VME_OK, VME_NOSPEC (null FileSpec), VME_BADFS (FileSpec untouched),
// VME_NOLOCK, VME_NOPROC or the status of the file system's createSpec.  A
// name longer than its room (31 characters, 259 for FS_STORAGE) gives
// 0xFFFF without calling createSpec, and the record names no file system.
extern "C" VMError QELVMAPIV FMCreateSpec(FileSpec *spec, VMShort fsId, VMDWord tag,
                                          const char *name, ...) {
  if (!spec) return VME_NOSPEC;
  // On i386 a va_list is the address of the first variable argument slot,
  // which is what createSpec is given.
  std::va_list args;
  va_start(args, name);
  static_assert(sizeof(std::va_list) == sizeof(void *));
  const VMError status = fmCreateSpec(spec, fsId, tag, name, static_cast<const void *>(args));
  va_end(args);
  return status;
}
