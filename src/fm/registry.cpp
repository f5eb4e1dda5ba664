// The registry's exports: installing and uninstalling file systems, and
// FileSpecs of installed file systems.  The registry itself is
// registry_core.cpp; each export's contract is in qelvm32.h.
#include <cstdarg>

#include "fm/registry_core.h"

using namespace qelvm::fm;

/* ===== FMInstall (QELVM32.@32) ===== */
extern "C" VMError QELVMAPI FMInstall(const SFMProcs *procs, VMShort *fsId) {
  if (!procs || !fsId) return VME_NOSPEC;
  return fmInstall(procs, fsId);
}

/* ===== FMUninstall (QELVM32.@33) ===== */
extern "C" void QELVMAPI FMUninstall(VMShort fsId) { fmUninstall(fsId); }

/* ===== FMCreateSpec (QELVM32.@34), cdecl: the caller pops ===== */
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
