// Rewriting an import address table slot (see iat.h).
#include "reliability/iat.h"

namespace rel {

void *writeSlot(void **slot, void *value) {
  DWORD old = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return nullptr;
  void *previous = *slot;
  *slot = value;
  DWORD ignored = 0;
  VirtualProtect(slot, sizeof *slot, old, &ignored);
  FlushInstructionCache(GetCurrentProcess(), slot, sizeof *slot);
  return previous;
}

}  // namespace rel
