// The counted installation of the built-in file systems (see install.h).
#include "fs/install.h"

#include "fm/registry_core.h"

namespace qelvm::fs {

VMError installBuiltIn(BuiltInSystem &system, VMShort *idOut, FailedInstall failed) {
  if (system.installs == 0) {
    VMShort id = -1;  // anything but FS_RESERVED and FS_STORAGE: an ordinary identifier
    const VMError status = fm::fmInstall(system.procs, &id);
    if (status != VME_OK) {
      if (idOut != nullptr && failed == FailedInstall::kStoreNoId) *idOut = -1;
      return status;
    }
    system.id = id;
    if (system.onFirstInstall != nullptr) system.onFirstInstall(id);
  }
  ++system.installs;
  if (idOut != nullptr) *idOut = system.id;
  return VME_OK;
}

void uninstallBuiltIn(BuiltInSystem &system) {
  if (system.installs == 0 || --system.installs != 0) return;
  fm::fmUninstall(system.id);
  system.id = -1;
}

bool isFileOf(const BuiltInSystem &system, const FileSpec *spec) {
  return spec != nullptr && system.id != -1 && spec->fsId == system.id;
}

}  // namespace qelvm::fs
