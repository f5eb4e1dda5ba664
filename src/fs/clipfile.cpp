// Clipboard files: the Windows clipboard's data of one format read as a
// file, or a file whose bytes are placed on the clipboard in one format
// when it is closed.  The data is a movable global memory block handled by
// the memory-file routines (memfile.h); what this file adds is the
// clipboard, opened when a file is opened or created, kept open while the
// file is open, and closed when the file is closed.  Its block always has
// the file's length (mfSetEOFExactly): the clipboard's data is as long as
// the block handed to it.
//
//   1. The clipboard: its owner window, the bounded open
//   2. Entry points: createSpec, openCreate, open, close and the small ones;
//      the table and the system's state
//   3. CFInstallSFM, CFUninstallSFM, CFFormat
//
// Fields (CF_FIELDS, from byte 48): memHandle, memLength as for memory
// files, then clipFormat (u16, 0 = none) and clipOwner (the window given to
// OpenClipboard, may be 0).  No buffering defaults are set.
#include <cstdint>
#include <cstring>

#include "fs/install.h"
#include "fs/memfile.h"
#include "os/clipboard.h"
#include "os/time.h"

namespace qelvm::fs {
namespace {

// ---- 1. The clipboard ------------------------------------------------------

// Opens the clipboard for the file's window.  Other programs hold the
// clipboard for a moment now and then (os/clipboard.h), so an open that
// fails is tried again, a bounded number of times a short pause apart
// (qelvm32.h states the bound).
bool openClipboard(const FileSpec *spec) {
  for (int tries = 1;; ++tries) {
    if (os::openClipboard(CF_FIELDS(spec)->clipOwner)) return true;
    if (tries == QELVM_CLIPBOARD_TRIES) return false;
    os::pause(QELVM_CLIPBOARD_PAUSE_MS);
  }
}

// ---- 2. Entry points --------------------------------------------------------

// Further arguments of FMCreateSpec: the format (u32, low 16 bits serve)
// and the owner window (u32), in 4-byte slots.
VMError QELVMCALLBACK cfCreateSpec(FileSpec *spec, const void *args) {
  CFSpecFields *f = CF_FIELDS(spec);
  std::memset(f, 0, sizeof *f);
  if (args != nullptr) {
    VMDWord slots[2];
    std::memcpy(slots, args, sizeof slots);
    f->clipFormat = static_cast<VMWord>(slots[0]);
    f->clipOwner = slots[1];
  }
  return VME_OK;
}

// Opens the clipboard and starts an empty file of the file's own block.
// VME_CREATE for format 0 (clipboard untouched) or a clipboard that cannot
// be opened; the memory-file status (VME_NOMEM) with the clipboard closed
// again.
VMError QELVMCALLBACK cfOpenCreate(FileSpec *spec) {
  if (CF_FIELDS(spec)->clipFormat == 0) return VME_CREATE;
  if (!openClipboard(spec)) return VME_CREATE;
  VMError status = mfOpenCreate(spec);
  if (status != VME_OK) os::closeClipboard();
  return status;
}

// Opens the clipboard and reads its data of the format in place; the block
// stays the clipboard's.  VME_OPEN when the clipboard cannot be opened,
// holds no such data, its block is discarded or empty, or a write mode
// (1, 300) was asked for: clipboard data cannot be written.  The clipboard
// is closed again on every failure.
VMError QELVMCALLBACK cfOpen(FileSpec *spec, VMDWord mode) {
  if (!openClipboard(spec)) return VME_OPEN;
  CFSpecFields *f = CF_FIELDS(spec);
  os::Block data = os::clipboardData(f->clipFormat);
  f->memHandle = static_cast<VMDWord>(reinterpret_cast<std::uintptr_t>(data));
  // The clipboard's data has no length but its block's size: a length
  // this record kept from an earlier file is not this data's.
  f->memLength = 0;
  VMError status = data == nullptr ? VME_OPEN : mfOpen(spec, mode);
  if (status == VME_OK && (spec->flags & FSF_WRITE)) status = VME_OPEN;
  if (status != VME_OK) {
    // Nothing of the clipboard's may stay behind in the closed file: a
    // later close would hand the block back as the file's own, a write
    // would change the clipboard's data.
    f->memHandle = 0;
    f->memLength = 0;
    spec->flags &= static_cast<VMByte>(~FSF_WRITE);
    os::closeClipboard();
  }
  return status;
}

// The clipboard's data stays: FMDelete on a clipboard file only closes it.
VMError QELVMCALLBACK cfRemove(FileSpec *) { return VME_OK; }

// A written file (FSF_WRITE, made by openCreate) hands its block to the
// clipboard under the format; then the clipboard is closed.  The clipboard
// is not emptied first.  If the clipboard refuses the block it is freed:
// close reports nothing, and nobody else would.
VMError QELVMCALLBACK cfClose(FileSpec *spec) {
  CFSpecFields *f = CF_FIELDS(spec);
  if (spec->flags & FSF_WRITE) {
    os::Block block = reinterpret_cast<os::Block>(static_cast<std::uintptr_t>(f->memHandle));
    if (block != nullptr && !os::placeOnClipboard(f->clipFormat, block)) {
      os::freeBlock(block);
      f->memHandle = 0;
      f->memLength = 0;
    }
  }
  os::closeClipboard();
  return VME_OK;
}

// Two clipboard files are the same file when they have the same format.
VMBool QELVMCALLBACK cfSameFile(FileSpec *a, FileSpec *b) {
  return CF_FIELDS(a)->clipFormat == CF_FIELDS(b)->clipFormat ? 1 : 0;
}

const SFMProcs kClipProcs = {
    cfCreateSpec, cfOpenCreate, cfOpen,          cfRemove, cfClose,    mfRead,
    mfWrite,      mfFlush,      mfSetEOFExactly, mfGetEOF, cfSameFile,
};

// No buffering defaults: clipboard files are unbuffered unless the host
// changes the system's buffering record.
BuiltInSystem g_system = {&kClipProcs, nullptr, -1, 0};

}  // namespace
}  // namespace qelvm::fs

// ---- 3. Exports ------------------------------------------------------------

/* ===== CFInstallSFM (QELVM32.@44) ===== */
extern "C" VMError QELVMAPI CFInstallSFM(VMShort *idOut) {
  return qelvm::fs::installBuiltIn(qelvm::fs::g_system, idOut,
                                   qelvm::fs::FailedInstall::kLeaveIdOut);
}

/* ===== CFUninstallSFM (QELVM32.@45) ===== */
extern "C" void QELVMAPI CFUninstallSFM(void) { qelvm::fs::uninstallBuiltIn(qelvm::fs::g_system); }

/* ===== CFFormat (QELVM32.@46) ===== */
extern "C" VMWord QELVMAPI CFFormat(FileSpec *spec) {
  using namespace qelvm::fs;
  return isFileOf(g_system, spec) ? CF_FIELDS(spec)->clipFormat : 0;
}
