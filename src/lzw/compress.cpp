// LZW compressor exports: the state record, its three movable blocks and the
// locks around the two passes of the core (compress_core.h).
//
//   1. State record
//   2. LzwCmOpen, LzwCmStrip, LzwCmClose
#include <windows.h>

#include <cstdlib>

#include "lzw/compress_core.h"
#include "qelvm32.h"

using namespace qelvm::lzw;

// ---------------------------------------------------------------------------
// 1. State record

// From the general heap; the host only holds the pointer.  All blocks are
// unlocked between calls.
struct LzwCmState {
  HGLOBAL dictionary;  // kDictNodes DictNode (32768 bytes)
  HGLOBAL output;      // capacity + 2 bytes: whole 16-bit words of a stream
  HGLOBAL codes;       // capacity 16-bit codes
  VMWord capacity;     // E(maxLength), 2 .. 32767
  VMDWord maxLength;   // the longest strip LzwCmStrip accepts
};

namespace {

void freeState(LzwCmState *state) {
  if (state->dictionary) GlobalFree(state->dictionary);
  if (state->codes) GlobalFree(state->codes);
  if (state->output) GlobalFree(state->output);
  std::free(state);
}

}  // namespace

// ---------------------------------------------------------------------------
// 2. Exports

/* ===== LzwCmOpen (QELVM32.@35) ===== */
// VME_NOMEM (record or block), VME_LZWLIMIT (maxLength above 23309); on any
// failure nothing stays allocated and the out-parameters are untouched.
extern "C" VMError QELVMAPI LzwCmOpen(LzwCmState **state, VMDWord maxLength,
                                      VMHandle *outputBlock) {
  LzwCmState *s = static_cast<LzwCmState *>(std::calloc(1, sizeof(LzwCmState)));
  if (!s) return VME_NOMEM;
  const std::uint64_t e = estimate(maxLength);
  if (e > kMaxEstimate) {
    freeState(s);
    return VME_LZWLIMIT;
  }
  s->capacity = static_cast<VMWord>(e);
  s->maxLength = maxLength;
  s->output = GlobalAlloc(GMEM_MOVEABLE, e + 2);
  if (s->output) s->codes = GlobalAlloc(GMEM_MOVEABLE, 2 * e);
  if (s->codes) s->dictionary = GlobalAlloc(GMEM_MOVEABLE, kDictBytes);
  if (!s->dictionary) {
    freeState(s);
    return VME_NOMEM;
  }
  *state = s;
  *outputBlock = s->output;
  return 0;
}

/* ===== LzwCmStrip (QELVM32.@36) ===== */
// VME_LZWLIMIT for a strip longer than the state's maximum (nothing
// written) or a limit of the core; VME_NOLOCK if a block cannot be locked
// (or there is no state).  compressedLength is written only on success.
extern "C" VMError QELVMAPI LzwCmStrip(LzwCmState *state, VMDWord length, const void *data,
                                       VMDWord *compressedLength) {
  if (!state) return VME_NOLOCK;
  if (length > state->maxLength) return VME_LZWLIMIT;

  auto *codes = static_cast<std::uint16_t *>(GlobalLock(state->codes));
  if (!codes) return VME_NOLOCK;
  std::uint32_t count = 0;
  VMError status;
  if (auto *dict = static_cast<DictNode *>(GlobalLock(state->dictionary))) {
    status = makeCodes(dict, static_cast<const std::uint8_t *>(data), length, codes,
                       state->capacity, &count);
    GlobalUnlock(state->dictionary);
  } else {
    status = VME_NOLOCK;
  }
  if (status == 0) {
    if (auto *out = static_cast<std::uint8_t *>(GlobalLock(state->output))) {
      std::uint32_t streamLength = 0;
      status = packCodes(codes, count, out, state->capacity + 2u, &streamLength);
      GlobalUnlock(state->output);
      if (status == 0) *compressedLength = streamLength;
    } else {
      status = VME_NOLOCK;
    }
  }
  GlobalUnlock(state->codes);
  return status;
}

/* ===== LzwCmClose (QELVM32.@37) ===== */
// Frees the three blocks (the output block's handle dies with them) and the
// record.  Always 0.
extern "C" VMError QELVMAPI LzwCmClose(LzwCmState *state) {
  if (state) freeState(state);
  return 0;
}
