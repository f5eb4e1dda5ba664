// Exports of byte order and bit fields over the core in byteorder_core.h.  The
// count is 16-bit: only the low 16 bits of its stack slot are used.
#include "qelvm32.h"
#include "util/byteorder_core.h"

extern "C" {

/* ===== swapb (QELVM32.@83) ===== */
VMError QELVMAPI swapb(const void *src, void *dst, VMWord count) {
  qelvm::swapBytes16(src, dst, count);
  return VME_OK;
}

/* ===== swapw (QELVM32.@84) ===== */
VMError QELVMAPI swapw(const void *src, void *dst, VMWord count) {
  qelvm::swapBytes32(src, dst, count);
  return VME_OK;
}

/* ===== SwapBitField (QELVM32.@85) ===== */
void QELVMAPI SwapBitField(VMWord *field) { qelvm::mirrorBitField(field); }

}  // extern "C"
