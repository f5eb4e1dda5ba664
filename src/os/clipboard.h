// The clipboard: opened by one window at a time, holding one block of data
// per format.
#pragma once

#include "os/memory.h"
#include "qelvm32.h"

namespace qelvm::os {

// Opens the clipboard for the window owner (a window handle as a record
// holds it; 0 for the calling task).  False when another window holds it
// open.  On Windows, clipboard history (Windows 10 and later), remote
// desktop and clipboard managers hold it for a moment after every change,
// so an open fails now and then on a real desktop (ERROR_ACCESS_DENIED);
// the tests' Wine desktop has no such programs, and the hooks play them
// (BusyClipboard).
bool openClipboard(VMDWord owner);
void closeClipboard();

// The clipboard's block of data in format, null when it holds none.  The
// block stays the clipboard's: it is not to be freed or resized, and its
// size can be larger than the data (blockSize).
Block clipboardData(VMWord format);

// Places block on the open clipboard as its data in format, beside what
// the clipboard holds of other formats (the clipboard is not emptied).
// True when the clipboard took the block, which is then the clipboard's;
// false when it refused it, the block still the caller's.
bool placeOnClipboard(VMWord format, Block block);

}  // namespace qelvm::os
