// Memory on Windows.
#include "os/memory.h"

#include <windows.h>

namespace qelvm::os {

Block allocBlock(VMDWord size) { return GlobalAlloc(GMEM_MOVEABLE, size); }
void *lockBlock(Block block) { return GlobalLock(block); }
void unlockBlock(Block block) { GlobalUnlock(block); }
void freeBlock(Block block) { GlobalFree(block); }
VMDWord blockSize(Block block) { return static_cast<VMDWord>(GlobalSize(block)); }

bool resizeBlock(Block *block, VMDWord size) {
  HGLOBAL resized = GlobalReAlloc(*block, size, GMEM_MOVEABLE);
  if (!resized) return false;
  *block = resized;
  return true;
}

namespace {

bool readablePages(const MEMORY_BASIC_INFORMATION &info) {
  const DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                          PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return info.State == MEM_COMMIT && (info.Protect & kReadable) != 0 &&
         (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0;
}

}  // namespace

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

}  // namespace qelvm::os
