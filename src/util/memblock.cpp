// Memory blocks over the platform's global memory (os/memory.h).
//
//   fixed blocks     MMGlobalFixAlloc / MMGlobalFixReAlloc / MMGlobalFixFree:
//                    one movable block, kept locked, that starts with its own
//                    handle; the caller holds the address 4 bytes past it
//   movable blocks   MMResizeHandle, MMGetPointer, MMAllocLargest: held by
//                    handle, locked only while in use
//
// Every block is one of the room's movable blocks (os::allocBlock: not
// zeroed, not shared).
#include <cstddef>
#include <cstring>

#include "os/memory.h"
#include "qelvm32.h"

namespace {

using qelvm::os::Block;

constexpr std::size_t kHeader = sizeof(Block);  // the handle in front: 4 bytes
constexpr std::size_t kFixMax = 65535;          // whole fixed block, header included
// MMAllocLargest's first try, 63,488 bytes (the largest multiple of 2 KiB
// below 64 KiB), and its step down, to 2,048.
constexpr VMWord kLargest = 0xF800;
constexpr VMWord kLargestStep = 2048;

// The handle stored in front of a fixed block's caller bytes.
Block headerOf(void *addr) {
  Block handle;
  std::memcpy(&handle, static_cast<char *>(addr) - kHeader, kHeader);
  return handle;
}

// Locks a fixed block, writes its handle into its header and returns the
// caller's address; null (nothing changed) when the lock fails.
void *openFixed(Block handle) {
  auto *base = static_cast<char *>(qelvm::os::lockBlock(handle));
  if (!base) return nullptr;
  std::memcpy(base, &handle, kHeader);
  return base + kHeader;
}

}  // namespace

using namespace qelvm;

extern "C" {

/* ===== MMGetPointer (QELVM32.@1) ===== */
void *QELVMAPI MMGetPointer(VMHandle block) {
  void *p = os::lockBlock(block);
  if (p) os::unlockBlock(block);
  return p;
}

/* ===== MMGlobalFixAlloc (QELVM32.@2) ===== */
// kFixMax bounds the whole block, its header included: 65,531 caller bytes.
void *QELVMAPI MMGlobalFixAlloc(VMWord size) {
  if (kHeader + size > kFixMax) return nullptr;
  Block handle = os::allocBlock(static_cast<VMDWord>(kHeader + size));
  if (!handle) return nullptr;
  void *addr = openFixed(handle);
  if (!addr) os::freeBlock(handle);
  return addr;
}

/* ===== MMGlobalFixFree (QELVM32.@3) ===== */
void QELVMAPI MMGlobalFixFree(void *addr) {
  if (!addr) return;
  Block handle = headerOf(addr);
  os::unlockBlock(handle);
  os::freeBlock(handle);
}

/* ===== MMGlobalFixReAlloc (QELVM32.@4) ===== */
// A failure must leave the old block as it was, which resizing the block
// itself could not promise: once resized it may have moved, and if it then
// failed to lock there would be neither the old address nor a new one to
// give.  So the new size is a new fixed block, made and locked before the
// old one is touched.
void *QELVMAPI MMGlobalFixReAlloc(void *addr, VMWord size) {
  if (!addr || kHeader + size > kFixMax) return nullptr;
  Block old = headerOf(addr);
  // The block's size is at least the size asked for when it was made;
  // real Windows may round it up, so the bytes moved can include a few past
  // the caller's, all within the old block and cut to the new size.  0
  // means the platform cannot measure it: nothing is changed then.
  std::size_t oldTotal = os::blockSize(old);
  if (oldTotal < kHeader) return nullptr;
  void *moved = MMGlobalFixAlloc(size);
  if (!moved) return nullptr;
  std::size_t keep = oldTotal - kHeader < size ? oldTotal - kHeader : size;
  std::memcpy(moved, addr, keep);
  MMGlobalFixFree(addr);
  return moved;
}

/* ===== MMResizeHandle (QELVM32.@138) ===== */
VMError QELVMAPI MMResizeHandle(VMHandle *block, VMDWord size) {
  if (!block || !os::resizeBlock(block, size)) return VME_NORESIZE;
  return VME_OK;
}

/* ===== MMAllocLargest (QELVM32.@139) ===== */
// At most 31 tries: kLargest down to kLargestStep.
VMHandle QELVMAPI MMAllocLargest(VMWord *sizeOut) {
  for (VMWord size = kLargest; size >= kLargestStep; size -= kLargestStep) {
    if (Block handle = os::allocBlock(size)) {
      if (sizeOut) *sizeOut = size;
      return handle;
    }
  }
  if (sizeOut) *sizeOut = 0;
  return nullptr;
}

}  // extern "C"
