// The clipboard on Windows.
#include "os/clipboard.h"

#include <windows.h>

namespace qelvm::os {

bool openClipboard(VMDWord owner) {
  return OpenClipboard(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(owner)));
}

void closeClipboard() { CloseClipboard(); }

Block clipboardData(VMWord format) { return GetClipboardData(format); }

bool placeOnClipboard(VMWord format, Block block) {
  return SetClipboardData(format, block) != nullptr;
}

}  // namespace qelvm::os
