// Exports of the scaled arithmetic in scaled_core.h.
#include "qelvm32.h"
#include "util/scaled_core.h"

extern "C" {

/* ===== addABC (QELVM32.@116) ===== */
VMShort QELVMAPI addABC(VMShort a, VMShort b, VMShort c) { return qelvm::addSaturated(a, b, c); }

/* ===== ABdivC (QELVM32.@117) ===== */
VMShort QELVMAPI ABdivC(VMShort a, VMShort b, VMShort c, VMShort bias) {
  return qelvm::scaleDivide(a, b, c, bias);
}

/* ===== LABdivCpZ (QELVM32.@118) ===== */
VMShort QELVMAPI LABdivCpZ(VMLong a, VMShort b, VMShort c, VMShort z, VMShort *result) {
  return qelvm::scaleDivideRound(a, b, c, z, result);
}

}  // extern "C"
