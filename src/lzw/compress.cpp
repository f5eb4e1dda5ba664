// LZW compressor exports: the state record, its three movable blocks and the
// locks around the core (compress_core.h); each export's contract is in
// qelvm32.h.
//
//   1. State record
//   2. LzwCmOpen, LzwCmStrip, LzwCmClose
#include <cstdint>
#include <cstdlib>

#include "lzw/compress_core.h"
#include "os/memory.h"
#include "qelvm32.h"

using namespace qelvm;
using namespace qelvm::lzw;

// ---------------------------------------------------------------------------
// 1. State record

// From the general heap; the host only holds the pointer.  All blocks are
// unlocked between calls.
struct LzwCmState {
  os::Block dictionary;  // kDictSlots DictSlot (32768 bytes)
  os::Block output;      // capacity + 2 bytes: a stream and the 0 byte after it
  os::Block codes;       // capacity 16-bit codes: room the host was promised
                         // for a strip's codes; the one-pass core needs none
  VMWord capacity;       // E(maxLength), 2 .. 32767
  VMDWord maxLength;     // the longest strip LzwCmStrip accepts
};

namespace {

void freeState(LzwCmState *state) {
  if (state->dictionary) os::freeBlock(state->dictionary);
  if (state->codes) os::freeBlock(state->codes);
  if (state->output) os::freeBlock(state->output);
  std::free(state);
}

}  // namespace

// ---------------------------------------------------------------------------
// 2. LzwCmOpen, LzwCmStrip, LzwCmClose

/* ===== LzwCmOpen (QELVM32.@35) ===== */
// kMaxEstimate keeps the capacity within a VMWord.  Each block is asked for
// only once the one before it was had, so that freeState() undoes whatever
// part of the state a failure leaves.
extern "C" VMError QELVMAPI LzwCmOpen(LzwCmState **state, VMDWord maxLength,
                                      VMHandle *outputBlock) {
  if (!state || !outputBlock) return VME_NOSPEC;
  LzwCmState *s = static_cast<LzwCmState *>(std::calloc(1, sizeof(LzwCmState)));
  if (!s) return VME_NOMEM;
  const std::uint64_t e = estimate(maxLength);
  if (e > kMaxEstimate) {
    freeState(s);
    return VME_LZWLIMIT;
  }
  s->capacity = static_cast<VMWord>(e);
  s->maxLength = maxLength;
  s->output = os::allocBlock(static_cast<VMDWord>(e + 2));
  if (s->output) s->codes = os::allocBlock(static_cast<VMDWord>(2 * e));
  if (s->codes) s->dictionary = os::allocBlock(kDictBytes);
  if (!s->dictionary) {
    freeState(s);
    return VME_NOMEM;
  }
  *state = s;
  *outputBlock = s->output;
  return VME_OK;
}

/* ===== LzwCmStrip (QELVM32.@36) ===== */
// The core packs the codes into the output block as it finds them, so the
// codes block is not locked.  The block's capacity + 2 bytes hold the
// stream of any strip within maxLength: the core's own VME_LZWLIMIT does
// not come from here.
extern "C" VMError QELVMAPI LzwCmStrip(LzwCmState *state, VMDWord length, const void *data,
                                       VMDWord *compressedLength) {
  if (!state || !compressedLength || (!data && length != 0)) return VME_NOSPEC;
  if (length > state->maxLength) return VME_LZWLIMIT;

  auto *dict = static_cast<DictSlot *>(os::lockBlock(state->dictionary));
  if (!dict) return VME_NOLOCK;
  VMError status = VME_NOLOCK;
  if (auto *out = static_cast<std::uint8_t *>(os::lockBlock(state->output))) {
    std::uint32_t streamLength = 0;
    status = compressStrip(dict, static_cast<const std::uint8_t *>(data), length, out,
                           state->capacity + 2u, &streamLength);
    os::unlockBlock(state->output);
    if (status == VME_OK) *compressedLength = streamLength;
  }
  os::unlockBlock(state->dictionary);
  return status;
}

/* ===== LzwCmClose (QELVM32.@37) ===== */
extern "C" VMError QELVMAPI LzwCmClose(LzwCmState *state) {
  if (state) freeState(state);
  return VME_OK;
}
