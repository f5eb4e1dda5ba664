// LZW decompressor exports: the dictionary and code blocks the host holds,
// and the locks around the core (expand_core.h); each export's contract is
// in qelvm32.h.
//
// Every block the core reads or writes is locked first, which tells a live
// block from a dead handle (VME_NOLOCK), and only then measured
// (os::blockSize), so that a chunk or output smaller than the call says is never
// read or written past its end, and a dictionary smaller than 16384 bytes
// is never used: the call then stops with VME_LZWDATA.  A block's size is
// taken as a bound only (os/memory.h: it can be more than was asked for).  The code block is only
// measured: the core reads the codes straight from the chunk and needs of it only the room it
// gives, and a block whose lock would fail (a freed handle, a discarded block) measures 0, which is
// VME_NOLOCK as before.  So a call makes three locks, three unlocks and four measures, each a heap
// call with the heap's lock taken (about 40 ns each under Wine).
//
// The core expands in one pass while it reads the codes.  The failures the
// chunk's codes alone show (no clear code first, no end code, too many
// codes) still win over a dictionary that cannot be used, as when the codes
// were read before the dictionary was taken: such a chunk is read through
// to find them.
#include <cstdint>

#include "lzw/expand_core.h"
#include "os/memory.h"
#include "qelvm32.h"

using namespace qelvm;
using namespace qelvm::lzw;

/* ===== LzwDeOpen (QELVM32.@38) ===== */
// 2n + 2 in 64 bits: in 32 it would wrap to a block too small for n.  A
// size beyond a block's 32 bits is VME_NOMEM without asking for it.
extern "C" VMError QELVMAPI LzwDeOpen(VMDWord n, VMHandle *dictionary, VMHandle *codes) {
  if (!dictionary || !codes) return VME_NOSPEC;
  const std::uint64_t codeBytes = 2 * std::uint64_t{n} + 2;
  if (codeBytes > UINT32_MAX) return VME_NOMEM;
  os::Block dict = os::allocBlock(kDeDictBytes);
  if (!dict) return VME_NOMEM;
  os::Block code = os::allocBlock(static_cast<VMDWord>(codeBytes));
  if (!code) {
    os::freeBlock(dict);
    return VME_NOMEM;
  }
  auto *entries = static_cast<DeEntry *>(os::lockBlock(dict));
  if (!entries) {
    os::freeBlock(code);
    os::freeBlock(dict);
    return VME_NOLOCK;
  }
  initDictionary(entries);
  os::unlockBlock(dict);
  *dictionary = dict;
  *codes = code;
  return VME_OK;
}

namespace {

// With the output and chunk blocks locked: the swap, then the dictionary
// and the expansion.
VMError expandLocked(std::uint8_t *bytes, os::Block chunk, VMDWord chunkBytes,
                     std::uint32_t codeRoom, os::Block dictionary, std::uint8_t *out,
                     std::uint32_t capacity) {
  std::uint32_t length = 0, swapped = 0;
  if (const VMError status = swapChunk(bytes, chunkBytes, os::blockSize(chunk), &length, &swapped))
    return status;
  auto *dict = static_cast<DeEntry *>(os::lockBlock(dictionary));
  VMError status;
  if (dict && os::blockSize(dictionary) >= kDeDictBytes) {
    status = expandChunk(dict, bytes, length, swapped, codeRoom, out, capacity);
  } else {
    status = checkCodes(bytes, length, swapped, codeRoom);
    if (status == VME_OK) status = dict ? VME_LZWDATA : VME_NOLOCK;
  }
  if (dict) os::unlockBlock(dictionary);
  return status;
}

}  // namespace

/* ===== LzwDeChunk (QELVM32.@39) ===== */
// Locks the output and the chunk in turn and measures the code block (the
// dictionary in expandLocked), each block unlocked again on every path;
// capacity is cut to the output block's size before anything is written.
extern "C" VMError QELVMAPI LzwDeChunk(VMHandle chunk, VMDWord chunkBytes, VMHandle codes,
                                       VMHandle dictionary, VMDWord capacity, VMHandle output) {
  auto *out = static_cast<std::uint8_t *>(os::lockBlock(output));
  if (!out) return VME_NOLOCK;
  const VMDWord outRoom = os::blockSize(output);
  if (capacity > outRoom) capacity = outRoom;
  VMError status = VME_NOLOCK;
  if (auto *bytes = static_cast<std::uint8_t *>(os::lockBlock(chunk))) {
    if (const VMDWord codeBytes = os::blockSize(codes))
      status = expandLocked(bytes, chunk, chunkBytes, codeBytes / 2, dictionary, out, capacity);
    os::unlockBlock(chunk);
  }
  os::unlockBlock(output);
  return status;
}

/* ===== LzwDeClose (QELVM32.@40) ===== */
extern "C" VMError QELVMAPI LzwDeClose(VMHandle dictionary, VMHandle codes) {
  if (dictionary) os::freeBlock(dictionary);
  if (codes) os::freeBlock(codes);
  return VME_OK;
}
