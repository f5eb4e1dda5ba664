// LZW decompressor exports: the dictionary and code blocks the host holds,
// and the locks around the core (expand_core.h); each export's contract is
// in qelvm32.h.
//
// Every block the core reads or writes is locked first, which tells a live
// block from a dead handle (VME_NOLOCK), and only then measured with
// GlobalSize, so that a chunk or output smaller than the call says is never
// read or written past its end, and a dictionary smaller than 16384 bytes
// is never used: the call then stops with VME_LZWDATA.  GlobalSize is taken
// as a bound only: on Windows it may give more than was asked for (the
// allocation is rounded up), never less.  The code block is only measured:
// the core reads the codes straight from the chunk and needs of it only the
// room it gives, and a block whose lock would fail (a freed handle, a
// discarded block) measures 0, which is VME_NOLOCK as before.  So a call
// makes three locks, three unlocks and four measures, each a heap call
// with the heap's lock taken (about 40 ns each under Wine).
//
// The core expands in one pass while it reads the codes.  The failures the
// chunk's codes alone show (no clear code first, no end code, too many
// codes) still win over a dictionary that cannot be used, as when the codes
// were read before the dictionary was taken: such a chunk is read through
// to find them.
#include <cstdint>

#include <windows.h>

#include "lzw/expand_core.h"
#include "qelvm32.h"

using namespace qelvm::lzw;

/* ===== LzwDeOpen (QELVM32.@38) ===== */
// 2n + 2 in 64 bits: in 32 it would wrap to a block too small for n.  A
// size above SIZE_MAX is VME_NOMEM without asking for it.
extern "C" VMError QELVMAPI LzwDeOpen(VMDWord n, VMHandle *dictionary, VMHandle *codes) {
  if (!dictionary || !codes) return VME_NOSPEC;
  const std::uint64_t codeBytes = 2 * std::uint64_t{n} + 2;
  if (codeBytes > SIZE_MAX) return VME_NOMEM;
  HGLOBAL dict = GlobalAlloc(GMEM_MOVEABLE, kDeDictBytes);
  if (!dict) return VME_NOMEM;
  HGLOBAL code = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(codeBytes));
  if (!code) {
    GlobalFree(dict);
    return VME_NOMEM;
  }
  auto *entries = static_cast<DeEntry *>(GlobalLock(dict));
  if (!entries) {
    GlobalFree(code);
    GlobalFree(dict);
    return VME_NOLOCK;
  }
  initDictionary(entries);
  GlobalUnlock(dict);
  *dictionary = dict;
  *codes = code;
  return VME_OK;
}

namespace {

std::uint32_t bound32(SIZE_T n) {
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n);
}

// With the output and chunk blocks locked: the swap, then the dictionary
// and the expansion.
VMError expandLocked(std::uint8_t *bytes, HGLOBAL chunk, VMDWord chunkBytes, std::uint32_t codeRoom,
                     HGLOBAL dictionary, std::uint8_t *out, std::uint32_t capacity) {
  std::uint32_t length = 0, swapped = 0;
  if (const VMError status =
          swapChunk(bytes, chunkBytes, bound32(GlobalSize(chunk)), &length, &swapped))
    return status;
  auto *dict = static_cast<DeEntry *>(GlobalLock(dictionary));
  VMError status;
  if (dict && GlobalSize(dictionary) >= kDeDictBytes) {
    status = expandChunk(dict, bytes, length, swapped, codeRoom, out, capacity);
  } else {
    status = checkCodes(bytes, length, swapped, codeRoom);
    if (status == VME_OK) status = dict ? VME_LZWDATA : VME_NOLOCK;
  }
  if (dict) GlobalUnlock(dictionary);
  return status;
}

}  // namespace

/* ===== LzwDeChunk (QELVM32.@39) ===== */
// Locks the output and the chunk in turn and measures the code block (the
// dictionary in expandLocked), each block unlocked again on every path;
// capacity is cut to the output block's size before anything is written.
extern "C" VMError QELVMAPI LzwDeChunk(VMHandle chunk, VMDWord chunkBytes, VMHandle codes,
                                       VMHandle dictionary, VMDWord capacity, VMHandle output) {
  auto *out = static_cast<std::uint8_t *>(GlobalLock(output));
  if (!out) return VME_NOLOCK;
  const SIZE_T outRoom = GlobalSize(output);
  if (capacity > outRoom) capacity = static_cast<VMDWord>(outRoom);
  VMError status = VME_NOLOCK;
  if (auto *bytes = static_cast<std::uint8_t *>(GlobalLock(chunk))) {
    if (const SIZE_T codeBytes = GlobalSize(codes))
      status =
          expandLocked(bytes, chunk, chunkBytes, bound32(codeBytes / 2), dictionary, out, capacity);
    GlobalUnlock(chunk);
  }
  GlobalUnlock(output);
  return status;
}

/* ===== LzwDeClose (QELVM32.@40) ===== */
extern "C" VMError QELVMAPI LzwDeClose(VMHandle dictionary, VMHandle codes) {
  if (dictionary) GlobalFree(dictionary);
  if (codes) GlobalFree(codes);
  return VME_OK;
}
