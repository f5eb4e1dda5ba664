// Memory: movable blocks of the platform's global memory, which the
// library hands to hosts and takes from them, and what can be read where.
//
// A block is movable (GMEM_MOVEABLE and nothing else: neither cleared nor
// shared) and referred to by its handle; it is locked to an address only
// while in use.
#pragma once

#include <cstddef>

#include "qelvm32.h"

namespace qelvm::os {

// A movable block of global memory (an HGLOBAL).
using Block = VMHandle;

// A block of size bytes, null when the platform has none to give.  A block
// of 0 bytes is made discarded, on Windows and Wine alike: it locks to null
// until it is resized.
Block allocBlock(VMDWord size);

// The block's address, its lock count raised; null when it cannot be
// locked (a discarded block, a handle that is no block).
void *lockBlock(Block block);
// Lowers the lock count.  Nothing is reported: the platform answers 0 both
// for the last unlock and for a failure.
void unlockBlock(Block block);
void freeBlock(Block block);

// The block's size in bytes, 0 when it cannot be measured (a handle that
// is no block, a discarded block).  It can be larger than the size asked
// for (real Windows rounds it up, Wine gives the size asked), so a length
// that matters is kept beside the block, never read from it.
VMDWord blockSize(Block block);

// Resizes the block, still movable; bytes added are not cleared.  True
// with *block the resized block (it may have moved, its handle changed);
// false with *block as it was, and the block as it was.
bool resizeBlock(Block *block, VMDWord size);

// How many of the size bytes from data can be read: the run of committed,
// readable pages from data on that belong to the same mapping (a module's
// image, or the view of a module loaded as data).  0 for null.
std::size_t readableBytes(const void *data, std::size_t size);

}  // namespace qelvm::os
