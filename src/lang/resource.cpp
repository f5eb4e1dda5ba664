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
// modules) serves FindResourceA, LoadResource and LockResource alike.
//
// A module is outside input: the sizes and counts it states are checked
// before the library reads by them.  String tables are therefore read
// here (strtable_core.h) rather than by the platform's LoadStringA, which
// follows every count in the block as it stands.
#include "lang/resource.h"

#include <windows.h>

#include "lang/shortint_core.h"
#include "lang/strtable_core.h"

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

bool readablePages(const MEMORY_BASIC_INFORMATION &info) {
  const DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                          PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return info.State == MEM_COMMIT && (info.Protect & kReadable) != 0 &&
         (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0;
}

// How many of the `size` bytes from `data` can be read: the run of
// committed, readable pages from data on that belong to the same mapping
// (a module's image, or the view of a module loaded as data).  A resource
// whose stated size runs past the module's mapping is cut at its end.
std::size_t readableBytes(const void *data, std::size_t size) {
  const char *p = static_cast<const char *>(data);
  MEMORY_BASIC_INFORMATION info;
  if (p == nullptr || VirtualQuery(p, &info, sizeof info) == 0) return 0;
  const void *mapping = info.AllocationBase;
  std::size_t got = 0;
  while (got < size) {
    if (VirtualQuery(p + got, &info, sizeof info) == 0 || info.AllocationBase != mapping ||
        !readablePages(info)) {
      break;
    }
    got =
        static_cast<std::size_t>(static_cast<const char *>(info.BaseAddress) + info.RegionSize - p);
  }
  return got < size ? got : size;
}

// `units` UTF-16 units converted with the ANSI code page into out, at most
// `room` bytes and no terminator; a double-byte character that does not fit
// whole is left out.  The bytes written.  LoadStringA converts the same way,
// so a well-formed module gives the same bytes as through it.
std::size_t toAnsi(const WCHAR *text, std::size_t units, char *out, std::size_t room) {
  if (units == 0 || room == 0) return 0;
  CPINFO cp;
  if (GetCPInfo(CP_ACP, &cp) && cp.MaxCharSize == 1) {
    // One byte per unit: the first `room` units are the bytes that fit.
    int n = static_cast<int>(units < room ? units : room);
    int put = WideCharToMultiByte(CP_ACP, 0, text, n, out, n, nullptr, nullptr);
    return put > 0 ? static_cast<std::size_t>(put) : 0;
  }
  int whole = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(units), out,
                                  static_cast<int>(room), nullptr, nullptr);
  if (whole > 0) return static_cast<std::size_t>(whole);
  // Too long for room (the conversion then fails as a whole): unit by unit,
  // as long as each character fits.
  std::size_t used = 0;
  for (std::size_t i = 0; i < units; ++i) {
    char bytes[8];
    int n = WideCharToMultiByte(CP_ACP, 0, text + i, 1, bytes, sizeof bytes, nullptr, nullptr);
    if (n <= 0 || used + static_cast<std::size_t>(n) > room) break;
    for (int k = 0; k < n; ++k) out[used++] = bytes[k];
  }
  return used;
}

}  // namespace

VMDWord resourceSize(VMModule module, VMWord handle) {
  Slot *slot = slotOf(static_cast<VMShort>(handle));
  if (slot == nullptr || slot->loaded == nullptr) return 0;
  DWORD stated = SizeofResource(static_cast<HMODULE>(module), slot->info);
  return static_cast<VMDWord>(readableBytes(LockResource(slot->loaded), stated));
}

VMWord loadString(VMModule module, VMWord id, char *out, VMWord size) {
  HMODULE hm = static_cast<HMODULE>(module);
  std::size_t written = 0;
  HRSRC info = FindResourceA(hm, MAKEINTRESOURCEA(stringBlockOf(id)), MAKEINTRESOURCEA(6));
  HGLOBAL loaded = info != nullptr ? LoadResource(hm, info) : nullptr;
  const char *block = loaded != nullptr ? static_cast<const char *>(LockResource(loaded)) : nullptr;
  if (block != nullptr) {
    std::size_t bytes = readableBytes(block, SizeofResource(hm, info));
    std::size_t offset = 0, units = 0;
    if (findStringEntry(block, bytes, id & 15u, &offset, &units)) {
      written = toAnsi(reinterpret_cast<const WCHAR *>(block + offset), units, out, size - 1u);
    }
  }
  out[written] = '\0';
  return static_cast<VMWord>(written);
}

}  // namespace qelvm::lang

using qelvm::lang::g_slots;
using qelvm::lang::kSlots;
using qelvm::lang::Slot;
using qelvm::lang::slotOf;

extern "C" {

// ---- 2. Slots ---------------------------------------------------------

/* ===== vrGetResource (QELVM32.@119) ===== */
// The handle is the slot's index + 1; a slot is taken while it holds a
// loaded resource.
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
void *QELVMAPI vrLockResource(VMShort handle) {
  Slot *slot = slotOf(handle);
  if (slot == nullptr || slot->loaded == nullptr) return nullptr;
  return LockResource(slot->loaded);
}

/* ===== vrUnlockResource (QELVM32.@121) ===== */
// A loaded resource needs no freeing on Win32: emptying the slot is all.
VMDWord QELVMAPI vrUnlockResource(VMShort handle) {
  if (Slot *slot = slotOf(handle)) *slot = Slot{};
  return 0;
}

/* ===== vrGetItLockIt (QELVM32.@122) ===== */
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
// loadString (resource.h) reads the block itself, trusting no count.
VMWord QELVMAPI vrLoadString(VMModule module, const char *type, VMWord id, char *buffer,
                             VMWord size) {
  if (buffer == nullptr || size == 0) return 0;
  return qelvm::lang::loadString(module, id, buffer, size);
}

/* ===== vrGetShortInt (QELVM32.@124) ===== */
// text holds the 7 characters that count and the terminator.
VMError QELVMAPI vrGetShortInt(VMModule module, const char *type, VMWord id, VMShort *outValue) {
  char text[8];
  VMWord n = vrLoadString(module, type, id, text, sizeof text);
  if (n == 0) return VME_FAILED;
  VMShort value = qelvm::lang::scanShortInt(text, n);
  if (outValue != nullptr) *outValue = value;
  return VME_OK;
}

}  // extern "C"
