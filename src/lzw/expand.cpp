// LZW decompressor exports: the dictionary and code blocks the host holds,
// and the locks around the core (expand_core.h).
//
// Every block is locked first, which tells a live block from a dead handle
// (VME_NOLOCK), and only then measured with GlobalSize, so that a chunk,
// code block or output smaller than the call says is never read or written
// past its end, and a dictionary smaller than 16384 bytes is never used:
// the call then stops with VME_LZWDATA.  GlobalSize is taken as a bound
// only: on Windows it may give more than was asked for (the allocation is
// rounded up), never less.
//
// The core expands in one pass while it reads the codes.  The failures the
// chunk's codes alone show (no clear code first, no end code, too many
// codes) still win over a dictionary that cannot be used, as when the codes
// were read before the dictionary was taken: such a chunk is read through
// to find them.
//
// A null out-parameter is the null record of the file manager's policy:
// VME_NOSPEC, with nothing allocated.
#include <cstdint>

#include <windows.h>

#include "lzw/expand_core.h"
#include "qelvm32.h"

using namespace qelvm::lzw;

/* ===== LzwDeOpen (QELVM32.@38) ===== */
// The dictionary (16384 bytes) and a code block of 2n + 2 bytes.
// VME_NOSPEC if an out-parameter is null, VME_NOMEM if a block cannot be
// had, VME_NOLOCK if the dictionary cannot be locked to be set; on failure
// nothing stays allocated and the out-parameters are untouched.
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

std::uint32_t bound32(SIZE_T n) { return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n); }

// With the output, chunk and code blocks locked: the swap, then the
// dictionary and the expansion.
VMError expandLocked(std::uint8_t *bytes, HGLOBAL chunk, VMDWord chunkBytes,
                     std::uint16_t *codeWords, HGLOBAL codes, HGLOBAL dictionary,
                     std::uint8_t *out, std::uint32_t capacity) {
  std::uint32_t length = 0, swapped = 0;
  if (const VMError status = swapChunk(bytes, chunkBytes, bound32(GlobalSize(chunk)), &length,
                                       &swapped))
    return status;
  const std::uint32_t codeRoom = bound32(GlobalSize(codes) / 2);
  auto *dict = static_cast<DeEntry *>(GlobalLock(dictionary));
  VMError status;
  if (dict && GlobalSize(dictionary) >= kDeDictBytes) {
    status = expandChunk(dict, bytes, length, swapped, codeRoom, out, capacity);
  } else {
    std::uint32_t count = 0;
    status = readCodes(bytes, length, swapped, codeWords, codeRoom, &count);
    if (status == VME_OK) status = dict ? VME_LZWDATA : VME_NOLOCK;
  }
  if (dict) GlobalUnlock(dictionary);
  return status;
}

}  // namespace

/* ===== LzwDeChunk (QELVM32.@39) ===== */
// Expands the chunk at the start of `chunk` into `output`; the chunk block
// is left byte-swapped in pairs.  0, VME_NOLOCK, VME_LZWDATA (malformed, or
// more than min(capacity, the output block's size) bytes), VME_LZWHEADER.
extern "C" VMError QELVMAPI LzwDeChunk(VMHandle chunk, VMDWord chunkBytes, VMHandle codes,
                                       VMHandle dictionary, VMDWord capacity, VMHandle output) {
  auto *out = static_cast<std::uint8_t *>(GlobalLock(output));
  if (!out) return VME_NOLOCK;
  const SIZE_T outRoom = GlobalSize(output);
  if (capacity > outRoom) capacity = static_cast<VMDWord>(outRoom);
  VMError status = VME_NOLOCK;
  if (auto *bytes = static_cast<std::uint8_t *>(GlobalLock(chunk))) {
    if (auto *codeWords = static_cast<std::uint16_t *>(GlobalLock(codes))) {
      status = expandLocked(bytes, chunk, chunkBytes, codeWords, codes, dictionary, out, capacity);
      GlobalUnlock(codes);
    }
    GlobalUnlock(chunk);
  }
  GlobalUnlock(output);
  return status;
}

/* ===== LzwDeClose (QELVM32.@40) ===== */
// Frees both blocks.  Always 0.
extern "C" VMError QELVMAPI LzwDeClose(VMHandle dictionary, VMHandle codes) {
  if (dictionary) GlobalFree(dictionary);
  if (codes) GlobalFree(codes);
  return VME_OK;
}
