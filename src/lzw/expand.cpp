// LZW decompressor exports: the dictionary and code blocks the host holds,
// and the locks around the two passes of the core (expand_core.h).
//
// Every block is measured with GlobalSize before use, so that a chunk, code
// block or output smaller than the call says is never read or written past
// its end: the call then stops with VME_LZWDATA.
#include <windows.h>

#include <cstdint>

#include "lzw/expand_core.h"
#include "qelvm32.h"

using namespace qelvm::lzw;

/* ===== LzwDeOpen (QELVM32.@38) ===== */
// The dictionary (16384 bytes, single-byte entries set) and a code block of
// 2n + 2 bytes.  VME_NOMEM if a block cannot be had, VME_NOLOCK if the
// dictionary cannot be locked to be set; on failure nothing stays allocated
// and the out-parameters are untouched.
extern "C" VMError QELVMAPI LzwDeOpen(VMDWord n, VMHandle *dictionary, VMHandle *codes) {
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
  return 0;
}

namespace {

// Pass 1 with the chunk and code blocks locked.
VMError unpack(HGLOBAL chunk, VMDWord chunkBytes, HGLOBAL codes, std::uint32_t *count) {
  auto *bytes = static_cast<std::uint8_t *>(GlobalLock(chunk));
  if (!bytes) return VME_NOLOCK;
  VMError status = VME_NOLOCK;
  if (auto *codeWords = static_cast<std::uint16_t *>(GlobalLock(codes))) {
    const SIZE_T chunkRoom = GlobalSize(chunk);
    const SIZE_T codeRoom = GlobalSize(codes) / 2;
    status = unpackCodes(bytes, chunkBytes, chunkRoom > 0xFFFFFFFFu ? 0xFFFFFFFFu : chunkRoom,
                         codeWords, codeRoom > 0xFFFFFFFFu ? 0xFFFFFFFFu : codeRoom, count);
    GlobalUnlock(codes);
  }
  GlobalUnlock(chunk);
  return status;
}

// Pass 2 with the dictionary and code blocks locked.
VMError expand(HGLOBAL dictionary, HGLOBAL codes, std::uint32_t count, std::uint8_t *out,
               std::uint32_t capacity) {
  if (GlobalSize(dictionary) < kDeDictBytes) return VME_LZWDATA;
  auto *dict = static_cast<DeEntry *>(GlobalLock(dictionary));
  if (!dict) return VME_NOLOCK;
  VMError status = VME_NOLOCK;
  if (auto *codeWords = static_cast<const std::uint16_t *>(GlobalLock(codes))) {
    status = expandCodes(dict, codeWords, count, out, capacity);
    GlobalUnlock(codes);
  }
  GlobalUnlock(dictionary);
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
  std::uint32_t count = 0;
  VMError status = unpack(chunk, chunkBytes, codes, &count);
  if (status == 0) status = expand(dictionary, codes, count, out, capacity);
  GlobalUnlock(output);
  return status;
}

/* ===== LzwDeClose (QELVM32.@40) ===== */
// Frees both blocks.  Always 0.
extern "C" VMError QELVMAPI LzwDeClose(VMHandle dictionary, VMHandle codes) {
  if (dictionary) GlobalFree(dictionary);
  if (codes) GlobalFree(codes);
  return 0;
}
