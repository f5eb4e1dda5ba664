// LZW decompressor core: one chunk (a stream of the compressor's format) in,
// its bytes out.  Platform-free; the exported edge in expand.cpp owns the
// memory blocks and the locks.
//
//   initDictionary()  the single-byte entries 0-255
//   unpackCodes()     pass 1: the chunk swapped in place and read into codes
//   expandCodes()     pass 2: the codes expanded into the output
//
// Both passes stop at every bound of their blocks with VME_LZWDATA (or
// VME_LZWHEADER for a chunk that does not begin with a clear code): they
// never read outside the chunk, the codes or the dictionary, and never write
// outside the codes or the output, whatever the bytes.
#pragma once

#include <cstdint>

#include "qelvm32.h"

namespace qelvm::lzw {

// A dictionary entry: where its string already lies in this chunk's output,
// as (offset of its first byte << 8) | its length.  A string of a chunk is
// at most 255 bytes and a chunk of 65534 bytes holds at most 58252 codes, so
// an output offset always fits 24 bits.  Entries 0-255 hold (byte << 8) | 1.
using DeEntry = std::uint32_t;

constexpr unsigned kDeEntries = 4096;
constexpr std::uint32_t kDeDictBytes = kDeEntries * sizeof(DeEntry);  // 16384

// Sets entries 0-255 to their single byte.
void initDictionary(DeEntry *dict);

// Pass 1.  The chunk's bytes are chunkBytes modulo 65536; the first m of them
// (that length rounded up to even, in 16 bits) are reversed in place in
// pairs, so that the block holds the stream as host-order 16-bit words.
// blockBytes is the size of the block that holds the chunk: when an odd
// chunk fills its block to the last byte, that byte has no partner and
// stays.  Then the codes are read into codes[0 .. *count), end code
// included.  VME_LZWHEADER if the first code is not a clear code;
// VME_LZWDATA if the stream ends, the chunk lies beyond blockBytes or the
// codes fill codeRoom before the end code, or a code would need 13 bits.
VMError unpackCodes(std::uint8_t *chunk, std::uint32_t chunkBytes, std::uint32_t blockBytes,
                    std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count);

// Pass 2.  Expands codes[0 .. count) (as pass 1 left them: clear code first,
// end code last) into out, at most capacity bytes.  dict needs kDeEntries
// entries; those from 258 on are defined here before they are read.  Each
// string is placed by its length and filled from an earlier occurrence in
// the output (a code naming the entry it defines ends in its first byte).
// VME_LZWHEADER if the first code is not a clear code (nothing written);
// VME_LZWDATA for a code above the entry being defined, a code after a
// first code that names no entry, a string above 255 bytes, output beyond
// capacity, or codes that end without the end code.  On failure out holds
// what was written before it, never more than capacity bytes; up to 15
// bytes past the last whole string may hold bytes of a spilled copy.
// After success nothing past the expanded bytes has been written.
VMError expandCodes(DeEntry *dict, const std::uint16_t *codes, std::uint32_t count,
                    std::uint8_t *out, std::uint32_t capacity);

}  // namespace qelvm::lzw
