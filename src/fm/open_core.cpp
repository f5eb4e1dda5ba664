// Opening, creating and closing files of every kind, and the write-access
// check (open_core.h).
#include "fm/open_core.h"

#include "fm/buffer_core.h"
#include "fm/kind_core.h"

namespace qelvm::fm {

namespace {

VMError openBuffered(FileSpec *spec, bool create, VMDWord mode) {
  spec->curPos = 0;
  spec->flags &= ~FSF_OPEN;
  bufOnOpen(spec);
  const VMError status = kindOf(spec).open(spec, create, mode);
  if (status) bufOnClose(spec);
  return status;
}

}  // namespace

VMError fmOpenCreate(FileSpec *spec) { return openBuffered(spec, true, FM_MODE_WRITE); }

VMError fmOpen(FileSpec *spec, VMDWord mode) { return openBuffered(spec, false, mode); }

void fmClose(FileSpec *spec) {
  // Pending data out, buffers freed, block released.  Also for a file that
  // already counts as closed because its handle could not be taken back:
  // its block would otherwise stay allocated (and its number taken) for
  // good.  Its pending data are not written then (there is no open file).
  if (spec->bufSlot) bufOnClose(spec);
  // What a file that counts as closed still holds goes too: a transfer on
  // it takes a native file's handle by name (a write after a flush whose
  // reopen failed), which no later close would otherwise give back.
  if (spec->flags & FSF_OPEN) {
    kindOf(spec).close(spec);
  } else {
    kindOf(spec).release(spec);
  }
  spec->flags &= ~(FSF_MARK | FSF_OPEN);
}

VMError fmCheckAccess(FileSpec *spec) {
  const VMError synced = spec->bufSlot ? bufSync(spec, kBufSyncWrite | kBufSyncDropReads) : VME_OK;
  const VMError status = kindOf(spec).commit(spec);
  return synced ? synced : status;
}

}  // namespace qelvm::fm
