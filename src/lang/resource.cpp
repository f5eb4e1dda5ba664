// Resource access: seven process-wide resource slots handed out as the
// 16-bit handles 1 to 7, string-table reads, and a small number read from
// a string entry.
//
//   1. The slot table
//   2. vrGetResource, vrLockResource, vrUnlockResource, vrGetItLockIt
//   3. vrLoadString, vrGetShortInt
//
// Failures are told by 0, null and 0xFFFF alone; no status word of the
// library's ranges arises here.  A null module is the host's executable,
// as the platform defines it; a module loaded as data (the language
// modules) serves FindResourceA, LoadResource and LoadStringA alike.
#include <windows.h>

#include "lang/resource.h"
#include "lang/shortint.h"

namespace qelvm::lang {
namespace {

// ---- 1. The slot table ------------------------------------------------

constexpr int kSlots = 7;

struct Slot {
  HGLOBAL loaded;  // LoadResource result; null = slot free
  HRSRC info;      // FindResourceA result
};

Slot g_slots[kSlots];  // zeroed at load: all free

// The slot of a handle 1 to 7, or null.
Slot *slotOf(VMShort handle) {
  if (handle < 1 || handle > kSlots) return nullptr;
  return &g_slots[handle - 1];
}

}  // namespace

VMDWord resourceSize(VMModule module, VMWord handle) {
  Slot *slot = slotOf(static_cast<VMShort>(handle));
  if (slot == nullptr || slot->loaded == nullptr) return 0;
  return SizeofResource(static_cast<HMODULE>(module), slot->info);
}

}  // namespace qelvm::lang

using qelvm::lang::g_slots;
using qelvm::lang::kSlots;
using qelvm::lang::Slot;
using qelvm::lang::slotOf;

extern "C" {

// ---- 2. Slots ---------------------------------------------------------

/* ===== vrGetResource (QELVM32.@119) ===== */
// Handle 1 to 7, or 0 when every slot is taken or the resource cannot be
// found or loaded (the slot then stays free).
VMWord QELVMAPI vrGetResource(VMModule module, const char *type, const char *name) {
  int free = 0;
  while (free < kSlots && g_slots[free].loaded != nullptr) ++free;
  if (free == kSlots) return 0;
  Slot &slot = g_slots[free];
  HMODULE hm = static_cast<HMODULE>(module);
  slot.info = FindResourceA(hm, name, type);
  if (slot.info == nullptr) return 0;
  slot.loaded = LoadResource(hm, slot.info);
  if (slot.loaded == nullptr) {
    slot.info = nullptr;
    return 0;
  }
  return static_cast<VMWord>(free + 1);
}

/* ===== vrLockResource (QELVM32.@120) ===== */
// The resource's bytes, null for a free slot or a handle outside 1 to 7.
void *QELVMAPI vrLockResource(VMShort handle) {
  Slot *slot = slotOf(handle);
  if (slot == nullptr || slot->loaded == nullptr) return nullptr;
  return LockResource(slot->loaded);
}

/* ===== vrUnlockResource (QELVM32.@121) ===== */
// Frees the slot; the resource stays mapped with its module.  Always 0.
VMDWord QELVMAPI vrUnlockResource(VMShort handle) {
  if (Slot *slot = slotOf(handle)) *slot = Slot{};
  return 0;
}

/* ===== vrGetItLockIt (QELVM32.@122) ===== */
// 0, or 0xFFFF: no slot (*outHandle 0, *outData untouched), or a slot whose
// lock failed (*outHandle set: the caller releases it).
VMError QELVMAPI vrGetItLockIt(VMModule module, const char *type, const char *name,
                               VMWord *outHandle, void **outData) {
  VMWord handle = vrGetResource(module, type, name);
  if (outHandle != nullptr) *outHandle = handle;
  if (handle == 0) return VME_FAILED;
  void *data = vrLockResource(static_cast<VMShort>(handle));
  if (outData != nullptr) *outData = data;
  return data != nullptr ? VME_OK : VME_FAILED;
}

// ---- 3. Strings -------------------------------------------------------

/* ===== vrLoadString (QELVM32.@123) ===== */
// Characters delivered into buffer (at most size - 1, terminated); 0 for a
// missing entry, a null buffer or size 0 (buffer then untouched).  type
// plays no part.
VMWord QELVMAPI vrLoadString(VMModule module, const char *type, VMWord id, char *buffer,
                             VMWord size) {
  if (buffer == nullptr || size == 0) return 0;
  int n = LoadStringA(static_cast<HMODULE>(module), id, buffer, size);
  return static_cast<VMWord>(n > 0 ? n : 0);
}

/* ===== vrGetShortInt (QELVM32.@124) ===== */
// 0 with the number of string entry id (its first 7 characters) in
// *outValue; 0xFFFF for a missing or empty entry, *outValue untouched.
VMError QELVMAPI vrGetShortInt(VMModule module, const char *type, VMWord id,
                               VMShort *outValue) {
  char text[8];
  VMWord n = vrLoadString(module, type, id, text, sizeof text);
  if (n == 0) return VME_FAILED;
  VMShort value = qelvm::lang::scanShortInt(text, n);
  if (outValue != nullptr) *outValue = value;
  return VME_OK;
}

}  // extern "C"
