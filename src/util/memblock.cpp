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
// The address stays meaningful while the block is locked elsewhere or is not
// moved; the lock count is the same afterwards as before.
void *QELVMAPI MMGetPointer(VMHandle block) {
  void *p = GlobalLock(block);
  if (p) GlobalUnlock(block);
  return p;
}

/* ===== MMGlobalFixAlloc (QELVM32.@2) ===== */
// At most 65,531 caller bytes; null on failure, and then nothing stays
// allocated.
void *QELVMAPI MMGlobalFixAlloc(VMWord size) {
  if (kHeader + size > kFixMax) return nullptr;
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, kHeader + size);
  if (!handle) return nullptr;
  void *addr = openFixed(handle);
  if (!addr) GlobalFree(handle);
  return addr;
}

/* ===== MMGlobalFixFree (QELVM32.@3) ===== */
// A null address is ignored.
void QELVMAPI MMGlobalFixFree(void *addr) {
  if (!addr) return;
  HGLOBAL handle = headerOf(addr);
  GlobalUnlock(handle);
  GlobalFree(handle);
}

/* ===== MMGlobalFixReAlloc (QELVM32.@4) ===== */
// New address (contents kept up to the smaller size), or null.  After a null
// result the old block is as it was: allocated, locked, at its address,
// with its contents.  A null address gives null.
//
// The new size is a new fixed block, made and locked before the old one is
// touched; the contents move over and only then is the old block freed.
// Resizing the block itself could not keep that promise: once resized it
// may have moved, and if it then failed to lock there would be neither the
// old address nor a new one to give.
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
// 0, the new handle stored through block; VME_NORESIZE for a null reference
// or a failed resize, the handle then left as it was.
VMError QELVMAPI MMResizeHandle(VMHandle *block, VMDWord size) {
  if (!block) return VME_NORESIZE;
  HGLOBAL resized = GlobalReAlloc(*block, size, GMEM_MOVEABLE);
  if (!resized) return VME_NORESIZE;
  *block = resized;
  return VME_OK;
}

/* ===== MMAllocLargest (QELVM32.@139) ===== */
// 63,488 bytes, or 2,048 less at each refusal down to 2,048 (31 tries); the
// block is returned unlocked, its size through sizeOut (0 with null).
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
