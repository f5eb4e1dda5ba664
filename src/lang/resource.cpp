// Resource access: seven process-wide resource slots handed out as the
// 16-bit handles 1 to 7, string-table reads, and a small number read from
// a string entry.
//
//   1. The slot table
//   2. Slots: taken, locked, released (vrGetResource, vrLockResource,
//      vrUnlockResource, vrGetItLockIt)
//   3. Strings (vrLoadString, vrGetShortInt)
//   4. The exports over them
//
// Failures are told by 0, null and 0xFFFF alone; no status word of the
// library's ranges arises here.  A null module is the host's executable,
// as the platform defines it; a module loaded as data (the language
// modules) serves the resource calls alike (os/modules.h).
//
// A module is outside input: the sizes and counts it states are checked
// before the library reads by them.  String tables are therefore read
// here (strtable_core.h) rather than by the platform's LoadStringA, which
// follows every count in the block as it stands.
#include "lang/resource.h"

#include "lang/shortint_core.h"
#include "lang/strtable_core.h"
#include "os/memory.h"
#include "os/modules.h"
#include "os/text.h"

namespace qelvm::lang {
namespace {

// ---- 1. The slot table ------------------------------------------------

constexpr int kSlots = 7;

struct Slot {
  os::LoadedResource loaded;  // null = slot free
  os::Resource info;          // what findResource found
};

Slot g_slots[kSlots];  // zeroed at load: all free

// The slot of a handle 1 to 7, or null.
Slot *slotOf(VMShort handle) {
  if (handle < 1 || handle > kSlots) return nullptr;
  return &g_slots[handle - 1];
}

}  // namespace

// ---- 2. Slots ---------------------------------------------------------

// The handle is the slot's index + 1; a slot is taken while it holds a
// loaded resource.
VMWord getResource(VMModule module, const char *type, const char *name) {
  int free = 0;
  while (free < kSlots && g_slots[free].loaded != nullptr) ++free;
  if (free == kSlots) return 0;
  Slot &slot = g_slots[free];
  slot.info = os::findResource(module, type, name);
  if (slot.info == nullptr) return 0;
  slot.loaded = os::loadResource(module, slot.info);
  if (slot.loaded == nullptr) {
    slot.info = nullptr;
    return 0;
  }
  return static_cast<VMWord>(free + 1);
}

void *lockSlot(VMShort handle) {
  Slot *slot = slotOf(handle);
  if (slot == nullptr || slot->loaded == nullptr) return nullptr;
  return os::lockResource(slot->loaded);
}

// A loaded resource needs no freeing on Win32: emptying the slot is all.
void releaseSlot(VMShort handle) {
  if (Slot *slot = slotOf(handle)) *slot = Slot{};
}

VMError getAndLockResource(VMModule module, const char *type, const char *name, VMWord *outHandle,
                           void **outData) {
  VMWord handle = getResource(module, type, name);
  if (outHandle != nullptr) *outHandle = handle;
  if (handle == 0) return VME_FAILED;
  void *data = lockSlot(static_cast<VMShort>(handle));
  if (outData != nullptr) *outData = data;
  return data != nullptr ? VME_OK : VME_FAILED;
}

VMDWord resourceSize(VMModule module, VMWord handle) {
  Slot *slot = slotOf(static_cast<VMShort>(handle));
  if (slot == nullptr || slot->loaded == nullptr) return 0;
  VMDWord stated = os::statedSize(module, slot->info);
  return static_cast<VMDWord>(os::readableBytes(os::lockResource(slot->loaded), stated));
}

// ---- 3. Strings -------------------------------------------------------

VMWord loadString(VMModule module, VMWord id, char *out, VMWord size) {
  std::size_t written = 0;
  os::Resource info = os::findResource(module, os::resourceNumber(os::kStringTable),
                                       os::resourceNumber(stringBlockOf(id)));
  os::LoadedResource loaded = info != nullptr ? os::loadResource(module, info) : nullptr;
  const char *block =
      loaded != nullptr ? static_cast<const char *>(os::lockResource(loaded)) : nullptr;
  if (block != nullptr) {
    std::size_t bytes = os::readableBytes(block, os::statedSize(module, info));
    std::size_t offset = 0, units = 0;
    if (findStringEntry(block, bytes, id & 15u, &offset, &units)) {
      written =
          os::toAnsi(reinterpret_cast<const char16_t *>(block + offset), units, out, size - 1u);
    }
  }
  out[written] = '\0';
  return static_cast<VMWord>(written);
}

}  // namespace qelvm::lang

using namespace qelvm::lang;

// ---- 4. The exports -----------------------------------------------------

extern "C" {

/* ===== vrGetResource (QELVM32.@119) ===== */
VMWord QELVMAPI vrGetResource(VMModule module, const char *type, const char *name) {
  return getResource(module, type, name);
}

/* ===== vrLockResource (QELVM32.@120) ===== */
void *QELVMAPI vrLockResource(VMShort handle) { return lockSlot(handle); }

/* ===== vrUnlockResource (QELVM32.@121) ===== */
VMDWord QELVMAPI vrUnlockResource(VMShort handle) {
  releaseSlot(handle);
  return 0;
}

/* ===== vrGetItLockIt (QELVM32.@122) ===== */
VMError QELVMAPI vrGetItLockIt(VMModule module, const char *type, const char *name,
                               VMWord *outHandle, void **outData) {
  return getAndLockResource(module, type, name, outHandle, outData);
}

/* ===== vrLoadString (QELVM32.@123) ===== */
// loadString reads the block itself, trusting no count.
VMWord QELVMAPI vrLoadString(VMModule module, const char *type, VMWord id, char *buffer,
                             VMWord size) {
  if (buffer == nullptr || size == 0) return 0;
  return loadString(module, id, buffer, size);
}

/* ===== vrGetShortInt (QELVM32.@124) ===== */
// text holds the 7 characters that count and the terminator.
VMError QELVMAPI vrGetShortInt(VMModule module, const char *type, VMWord id, VMShort *outValue) {
  char text[8];
  VMWord n = loadString(module, id, text, sizeof text);
  if (n == 0) return VME_FAILED;
  VMShort value = scanShortInt(text, n);
  if (outValue != nullptr) *outValue = value;
  return VME_OK;
}

}  // extern "C"
