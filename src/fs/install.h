// The counted installation that the memory-file and clipboard-file systems
// share: the first install puts the system's table in the file-system
// registry under an ordinary identifier, later ones only count, and the
// last uninstall removes it.  Every install while it lasts answers the same
// identifier.
#pragma once

#include "qelvm32.h"

namespace qelvm::fs {

// One built-in file system: its entry points, what its first install sets
// up beside the registry (may be null), and its process-wide state.
struct BuiltInSystem {
  const SFMProcs *procs;
  void (*onFirstInstall)(VMShort id);
  VMShort id;       // the identifier while installed, -1 otherwise
  VMWord installs;  // installs not yet undone
};

// What a failed first install stores through the caller's idOut.
enum class FailedInstall {
  kStoreNoId,   // -1, the identifier of no file system
  kLeaveIdOut,  // nothing: the variable keeps what it held
};

// VME_OK with the identifier stored through idOut (if given); FMInstall's
// status when the first install fails, the system then still uninstalled
// and idOut as `failed` says.
VMError installBuiltIn(BuiltInSystem &system, VMShort *idOut, FailedInstall failed);

// Counts one install off; the last one removes the system.  Nothing when
// the system is not installed.
void uninstallBuiltIn(BuiltInSystem &system);

// Whether spec is a file of the system (false for null, and while the
// system is not installed).
bool isFileOf(const BuiltInSystem &system, const FileSpec *spec);

}  // namespace qelvm::fs
