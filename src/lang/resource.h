// Resource slots and string tables: what the vr* exports do, for them and
// for the rest of the language subsystem.
#pragma once

#include "qelvm32.h"

namespace qelvm::lang {

// vrGetResource, vrLockResource, vrUnlockResource and vrGetItLockIt, for
// the exports and for the rest of the library (their contracts are the
// exports', in qelvm32.h): a slot taken for resource name of type in
// module (its handle 1 to 7, 0 when none is free or the resource cannot
// be had), the address of a slot's resource, a slot made free, and both
// first steps at once.
VMWord getResource(VMModule module, const char *type, const char *name);
void *lockSlot(VMShort handle);
void releaseSlot(VMShort handle);
VMError getAndLockResource(VMModule module, const char *type, const char *name, VMWord *outHandle,
                           void **outData);

// Size in bytes of the resource held in slot `handle` (1 to 7) of module
// that can be read where it lies: the size the module states, cut to the
// readable pages of the mapping that holds it.  0 for a free slot or a
// handle outside 1 to 7.
VMDWord resourceSize(VMModule module, VMWord handle);

// String-table entry id of module (null: the host's executable) into out,
// converted with the ANSI code page: at most size - 1 bytes, never half of
// a double-byte character, always terminated.  Returns the bytes
// delivered; 0 (out "") when the entry is missing, empty, or not held
// whole by its block.  The block is read only within the size the module
// states for it and within the mapping that holds it.  size must be at
// least 1.
VMWord loadString(VMModule module, VMWord id, char *out, VMWord size);

}  // namespace qelvm::lang
