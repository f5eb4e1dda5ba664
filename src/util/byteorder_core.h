// Byte order and bit fields: the platform-free core behind swapb, swapw and
// SwapBitField, also used directly by the LZW codec.
#pragma once

#include "qelvm32.h"

namespace qelvm {

// Writes the count / 2 whole 16-bit words of src to dst with their two bytes
// exchanged; an odd last byte is neither read nor written.  src and dst may
// overlap in any way: the result is as if all of src had been read first.
void swapBytes16(const void *src, void *dst, unsigned count);

// The same for the count / 4 whole 4-byte groups, each reversed (bytes
// 0 1 2 3 become 3 2 1 0); the last count % 4 bytes are left alone.
void swapBytes32(const void *src, void *dst, unsigned count);

// Mirrors the bit order inside each of the field's two bytes (bit 0 <-> 7,
// 1 <-> 6, ...); the bytes stay where they are: 0x0102 becomes 0x8040.
void mirrorBitField(VMWord *field);

}  // namespace qelvm
