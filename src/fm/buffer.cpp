// The buffering exports: thin edges over buffer_core.cpp.
#include "fm/buffer_core.h"

using namespace qelvm::fm;

/* ===== FMBufInitReqParms (QELVM32.@96) ===== */
extern "C" void QELVMAPI FMBufInitReqParms(FileSpec *spec, FMBufReqParms *req) {
  if (req) *req = FMBufReqParms{};
}

/* ===== FMBufSetDfltBuffering (QELVM32.@97) ===== */
// Sets the sizes of blocks made at open; turns a permission on when the
// defaults ask for its buffers, never off.
extern "C" void QELVMAPI FMBufSetDfltBuffering(VMShort fsId, const FMBufReqParms *dflt) {
  if (dflt) fmBufSetDfltBuffering(fsId, *dflt);
}

/* ===== FMBufAllowBuffering (QELVM32.@98) ===== */
extern "C" void QELVMAPI FMBufAllowBuffering(VMShort fsId, VMDWord allowWrite, VMDWord allowRead) {
  fmBufAllowBuffering(fsId, allowWrite, allowRead);
}

/* ===== FMBufRequestBuffering (QELVM32.@99) ===== */
// VME_OK; the status of writing out pending data; VME_NOLOCK when the file
// system's record cannot be had; VME_NOMEM when no block could be made;
// VME_NOSPEC for a null FileSpec.
extern "C" VMError QELVMAPI FMBufRequestBuffering(FileSpec *spec, const FMBufReqParms *req) {
  return fmBufRequestBuffering(spec, req);
}
