// Memory blocks over Windows global memory.
//
//   fixed blocks     MMGlobalFixAlloc / MMGlobalFixReAlloc / MMGlobalFixFree:
//                    one movable block, kept locked, that starts with its own
//                    handle; the caller holds the address 4 bytes past it
//   movable blocks   MMResizeHandle, MMGetPointer, MMAllocLargest: held by
//                    handle, locked only while in use
//
// Every block is allocated GMEM_MOVEABLE and nothing else (not zeroed, not
// shared).
#include <cstring>

#include <windows.h>

#include "qelvm32.h"

namespace {

constexpr SIZE_T kHeader = sizeof(HGLOBAL);  // the handle in front
constexpr SIZE_T kFixMax = 65535;            // whole fixed block, header included
constexpr VMWord kLargest = 0xF800;          // first try of MMAllocLargest
constexpr VMWord kLargestStep = 2048;        // and its step down, to 2,048

// The handle stored in front of a fixed block's caller bytes.
HGLOBAL headerOf(void *addr) {
  HGLOBAL handle;
  std::memcpy(&handle, static_cast<char *>(addr) - kHeader, kHeader);
  return handle;
}

// Locks a fixed block, writes its handle into its header and returns the
// caller's address; null (nothing changed) when the lock fails.
void *openFixed(HGLOBAL handle) {
  auto *base = static_cast<char *>(GlobalLock(handle));
  if (!base) return nullptr;
  std::memcpy(base, &handle, kHeader);
  return base + kHeader;
}

}  // namespace

extern "C" {

/* ===== MMGetPointer (QELVM32.@1) ===== */
void *QELVMAPI MMGetPointer(VMHandle block) {
  void *p = GlobalLock(block);
  if (p) GlobalUnlock(block);
  return p;
}

/* ===== MMGlobalFixAlloc (QELVM32.@2) ===== */
// kFixMax bounds the whole block, its header included: 65,531 caller bytes.
void *QELVMAPI MMGlobalFixAlloc(VMWord size) {
  if (kHeader + size > kFixMax) return nullptr;
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, kHeader + size);
  if (!handle) return nullptr;
  void *addr = openFixed(handle);
  if (!addr) GlobalFree(handle);
  return addr;
}

/* ===== MMGlobalFixFree (QELVM32.@3) ===== */
void QELVMAPI MMGlobalFixFree(void *addr) {
  if (!addr) return;
  HGLOBAL handle = headerOf(addr);
  GlobalUnlock(handle);
  GlobalFree(handle);
}

/* ===== MMGlobalFixReAlloc (QELVM32.@4) ===== */
// A failure must leave the old block as it was, which resizing the block
// itself could not promise: once resized it may have moved, and if it then
// failed to lock there would be neither the old address nor a new one to
// give.  So the new size is a new fixed block, made and locked before the
// old one is touched.
void *QELVMAPI MMGlobalFixReAlloc(void *addr, VMWord size) {
  if (!addr || kHeader + size > kFixMax) return nullptr;
  HGLOBAL old = headerOf(addr);
  // GlobalSize gives at least the size asked for when the block was made;
  // real Windows may round it up, so the bytes moved can include a few past
  // the caller's, all within the old block and cut to the new size.  0
  // means the platform cannot measure it: nothing is changed then.
  SIZE_T oldTotal = GlobalSize(old);
  if (oldTotal < kHeader) return nullptr;
  void *moved = MMGlobalFixAlloc(size);
  if (!moved) return nullptr;
  SIZE_T keep = oldTotal - kHeader < size ? oldTotal - kHeader : size;
  std::memcpy(moved, addr, keep);
  MMGlobalFixFree(addr);
  return moved;
}

/* ===== MMResizeHandle (QELVM32.@138) ===== */
VMError QELVMAPI MMResizeHandle(VMHandle *block, VMDWord size) {
  if (!block) return VME_NORESIZE;
  HGLOBAL resized = GlobalReAlloc(*block, size, GMEM_MOVEABLE);
  if (!resized) return VME_NORESIZE;
  *block = resized;
  return VME_OK;
}

/* ===== MMAllocLargest (QELVM32.@139) ===== */
// At most 31 tries: kLargest down to kLargestStep.
VMHandle QELVMAPI MMAllocLargest(VMWord *sizeOut) {
  for (VMWord size = kLargest; size >= kLargestStep; size -= kLargestStep) {
    if (HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, size)) {
      if (sizeOut) *sizeOut = size;
      return handle;
    }
  }
  if (sizeOut) *sizeOut = 0;
  return nullptr;
}

}  // extern "C"
