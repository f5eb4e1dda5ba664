// The buffering exports: thin edges over buffer_core.cpp (each export's
// contract is in qelvm32.h).
#include "fm/buffer_core.h"

using namespace qelvm::fm;

/* ===== FMBufInitReqParms (QELVM32.@96) ===== */
extern "C" void QELVMAPI FMBufInitReqParms(FileSpec *spec, FMBufReqParms *req) {
  if (req) *req = FMBufReqParms{};
}

/* ===== FMBufSetDfltBuffering (QELVM32.@97) ===== */
extern "C" void QELVMAPI FMBufSetDfltBuffering(VMShort fsId, const FMBufReqParms *dflt) {
  if (dflt) fmBufSetDfltBuffering(fsId, *dflt);
}

/* ===== FMBufAllowBuffering (QELVM32.@98) ===== */
extern "C" void QELVMAPI FMBufAllowBuffering(VMShort fsId, VMDWord allowWrite, VMDWord allowRead) {
  fmBufAllowBuffering(fsId, allowWrite, allowRead);
}

/* ===== FMBufRequestBuffering (QELVM32.@99) ===== */
extern "C" VMError QELVMAPI FMBufRequestBuffering(FileSpec *spec, const FMBufReqParms *req) {
  return fmBufRequestBuffering(spec, req);
}
