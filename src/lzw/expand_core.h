// LZW decompressor core: one chunk (a stream of the compressor's format) in,
// its bytes out.  Platform-free; the exported edge in expand.cpp owns the
// memory blocks and the locks.
//
//   initDictionary()  the dictionary block as LzwDeOpen leaves it
//   swapChunk()       the chunk's bytes reversed in pairs, in place
//   expandChunk()     the swapped chunk expanded, its codes read as it goes
//   checkCodes()      the codes alone, read through with the checks of
//                     expandChunk that need no dictionary
//   readCodes()       the same, the codes into a list
//   unpackCodes()     swapChunk() and readCodes()
//
// Every step stops at the bounds of its blocks with VME_LZWDATA (or
// VME_LZWHEADER for a chunk that does not begin with a clear code): none
// reads outside the chunk, the dictionary or the output, or writes outside
// the dictionary, the codes or the output, whatever the bytes.
//
// A generation may go on at 12 bits after entry 4093, as other encoders'
// streams do: entries up to 4095 are defined and named, and, as libtiff's
// decoder allows, up to 1023 codes more (defining entries no 12-bit code can
// name); the next one that is not a clear or end code is malformed.
#pragma once

#include <cstdint>

#include "qelvm32.h"

namespace qelvm::lzw {

// A dictionary entry: where its string already lies in this chunk's output
// (an entry's string is always the earlier string of the code before the
// one that defined it, followed by the first byte of the string after).
// Every code c reads slots c and c + 1: entry e (258 to 4094) is slot e, and
// slot e + 1, where the next entry starts, is where its string ends (a
// string's length is the distance plus one).  Slots 0 to 256 hold one
// value, so that a literal code reads a length of one without a test, and
// slot 257 one less, so that the clear and end codes read lengths no string
// of an output below 2 GiB has.  Entry 4095 ends past the last slot; the
// expansion keeps that end aside.
using DeEntry = std::uint32_t;

constexpr unsigned kDeEntries = 4096;
constexpr std::uint32_t kDeDictBytes = kDeEntries * sizeof(DeEntry);  // 16384

// The most codes a generation may hold after its clear code: 3839 up to
// entry 4095 and 1023 more.
constexpr unsigned kMaxGeneration = 4862;

// Sets the block as LzwDeOpen leaves it: the slots of the literal, clear
// and end codes, which no chunk changes, and zeros.  expandChunk needs a
// block set so (garbage there gives wrong bytes, never a read or write
// outside the blocks).
void initDictionary(DeEntry *dict);

// The chunk's bytes are chunkBytes modulo 65536 (*length, 0 for 65535,
// which rounds to 0 in 16 bits); the first m of them (that length rounded
// up to even, in 16 bits) are reversed in place in pairs (*swapped bytes),
// so that the block holds the stream as host-order 16-bit words.  When an
// odd chunk fills its block to the last byte, that byte has no partner and
// stays.  VME_LZWDATA, nothing swapped, if the chunk lies beyond blockBytes.
VMError swapChunk(std::uint8_t *chunk, std::uint32_t chunkBytes, std::uint32_t blockBytes,
                  std::uint32_t *length, std::uint32_t *swapped);

// Expands the swapped chunk (length and swapped from swapChunk) into out, at
// most capacity bytes, holding at most codeRoom codes, end code included.
// dict needs kDeEntries entries.  VME_LZWHEADER if the first code is not a
// clear code (nothing written); VME_LZWDATA if the stream ends without an
// end code, holds more than codeRoom codes or a generation holds more than
// kMaxGeneration codes, for a code above the entry being defined, a string
// code after a first code that names no entry, or output beyond capacity.
// On failure out holds the whole strings written before it, never more than
// capacity bytes; nothing past the expanded bytes is changed.
VMError expandChunk(DeEntry *dict, const std::uint8_t *chunk, std::uint32_t length,
                    std::uint32_t swapped, std::uint32_t codeRoom, std::uint8_t *out,
                    std::uint32_t capacity);

// The checks of expandChunk that need no dictionary, on the swapped chunk:
// VME_LZWHEADER as there, VME_LZWDATA for no end code within the chunk,
// more than codeRoom codes or a generation of more than kMaxGeneration
// codes.
VMError checkCodes(const std::uint8_t *chunk, std::uint32_t length, std::uint32_t swapped,
                   std::uint32_t codeRoom);

// checkCodes(), with the codes of the swapped chunk into codes[0 .. *count),
// end code included (codeRoom of them at most).
VMError readCodes(const std::uint8_t *chunk, std::uint32_t length, std::uint32_t swapped,
                  std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count);

// swapChunk(), then readCodes().
VMError unpackCodes(std::uint8_t *chunk, std::uint32_t chunkBytes, std::uint32_t blockBytes,
                    std::uint16_t *codes, std::uint32_t codeRoom, std::uint32_t *count);

}  // namespace qelvm::lzw
