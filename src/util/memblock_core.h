// The largest block: the library's own search over the room's movable
// blocks (os/memory.h), shared by MMAllocLargest and the file manager's
// copy.  Platform-free logic: it builds natively over a test platform.
#pragma once

#include "os/memory.h"
#include "qelvm32.h"

namespace qelvm {

// The largest block asked for: 63,488 bytes, the largest multiple of
// kLargestStep that a 16-bit size holds.  The one home of that size:
// everything that says 63,488 (the copy's step among them) says it of
// this constant.
inline constexpr VMWord kLargestBlock = 0xF800;
inline constexpr VMWord kLargestStep = 2048;

// The largest movable block to be had, unlocked: kLargestBlock bytes, or
// kLargestStep less at each of at most 31 tries, down to kLargestStep.
// *size is its size; null with *size 0 when there is none.
os::Block allocLargest(VMWord *size);

}  // namespace qelvm
