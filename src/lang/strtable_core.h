// A string-table block as a module stores it, read without trusting it.
// Platform-free core.
//
// Entry id of a string table lives in block (id >> 4) + 1, at position
// id & 15: sixteen counted strings back to back, each a 16-bit count of
// UTF-16 units (little-endian) followed by that many units.  The block
// comes from a module the library did not write, so every count is checked
// against what is left of the block before it is followed or used.
#pragma once

#include <cstddef>

namespace qelvm::lang {

inline constexpr unsigned kStringsPerBlock = 16;

// Resource name (an integer identifier) of the block holding entry id.
inline unsigned stringBlockOf(unsigned id) { return ((id & 0xFFFFu) >> 4) + 1; }

// Where the text of entry `index` (0..15) of a block of `bytes` bytes lies:
// *offset is the byte offset of its first unit, *units its length in
// units.  False when the block does not hold the entry whole: the block
// ends before it, a count before it runs past the block, or its own text
// does.  Reads nothing outside [block, block + bytes).
bool findStringEntry(const void *block, std::size_t bytes, unsigned index, std::size_t *offset,
                     std::size_t *units);

}  // namespace qelvm::lang
