// Resource slots: what other parts of the language subsystem need of them
// beyond the vr* exports.
#pragma once

#include "qelvm32.h"

namespace qelvm::lang {

// Size in bytes of the resource held in slot `handle` (1 to 7) of module,
// 0 for a free slot or a handle outside 1 to 7.
VMDWord resourceSize(VMModule module, VMWord handle);

}  // namespace qelvm::lang
