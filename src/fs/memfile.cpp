// Memory files: the memory-file system's entry points (see memfile.h) and
// its three exports.
//
// Divisions: the entry points (transfers, length, the rest of the table);
// installation; the exports.
//
// The file's block is movable global memory allocated GMEM_MOVEABLE only
// (not zeroed, not shared), locked for the span of one copy; the library
// sizes it to the file's length, which the record keeps (memLength).  The system installs under an ordinary identifier and
// gives itself a 512-byte write-behind buffer by default.
#include "fs/memfile.h"

#include <windows.h>

#include <cstring>

namespace qelvm::fs {
namespace {

HGLOBAL blockOf(const MFSpecFields *fields) {
  return reinterpret_cast<HGLOBAL>(static_cast<UINT_PTR>(fields->memHandle));
}

VMDWord handleValue(HGLOBAL block) {
  return static_cast<VMDWord>(reinterpret_cast<UINT_PTR>(block));
}

// The transfer shared by mfRead and mfWrite.  pos + count is compared
// without wrapping, so no position reaches outside the block.
VMError transfer(FileSpec *spec, VMDWord pos, VMDWord count, void *memory, bool write) {
  MFSpecFields *fields = MF_FIELDS(spec);
  if (count > fields->memLength || pos > fields->memLength - count) return VME_EOF;
  if (!fields->memHandle) return VME_NOSPEC;
  if (!count) return write && !(spec->flags & FSF_WRITE) ? VME_READONLY : 0;
  auto *bytes = static_cast<VMByte *>(GlobalLock(blockOf(fields)));
  if (!bytes) return VME_NOLOCK;
  VMError status = 0;
  if (!write) std::memcpy(memory, bytes + pos, count);
  else if (spec->flags & FSF_WRITE) std::memcpy(bytes + pos, memory, count);
  else status = VME_READONLY;
  GlobalUnlock(blockOf(fields));
  return status;
}

}  // namespace

// ---- Entry points ---------------------------------------------------------

VMError QELVMCALLBACK mfRead(FileSpec *spec, VMDWord pos, VMDWord count, void *buffer) {
  return transfer(spec, pos, count, buffer, false);
}

VMError QELVMCALLBACK mfWrite(FileSpec *spec, VMDWord pos, VMDWord count, const void *buffer) {
  return transfer(spec, pos, count, const_cast<void *>(buffer), true);
}

VMError QELVMCALLBACK mfSetEOF(FileSpec *spec, VMDWord newLength) {
  if (!(spec->flags & FSF_WRITE)) return VME_READONLY;
  MFSpecFields *fields = MF_FIELDS(spec);
  if (newLength == fields->memLength) return 0;
  VMHandle block = blockOf(fields);
  if (MMResizeHandle(&block, newLength)) return VME_DISKFULL;
  fields->memHandle = handleValue(static_cast<HGLOBAL>(block));
  fields->memLength = newLength;
  return 0;
}

VMDWord QELVMCALLBACK mfGetEOF(FileSpec *spec) { return MF_FIELDS(spec)->memLength; }

// args: the first further argument of FMCreateSpec, the handle of an
// existing block (0 for none).
VMError QELVMCALLBACK mfCreateSpec(FileSpec *spec, const void *args) {
  MFSpecFields *fields = MF_FIELDS(spec);
  std::memset(fields, 0, sizeof *fields);
  if (args) std::memcpy(&fields->memHandle, args, sizeof fields->memHandle);
  return 0;
}

// A new empty block; a block given through createSpec stays the host's.
VMError QELVMCALLBACK mfOpenCreate(FileSpec *spec) {
  MFSpecFields *fields = MF_FIELDS(spec);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
  fields->memHandle = handleValue(block);
  if (!block) return VME_NOMEM;
  spec->flags |= FSF_WRITE;
  fields->memLength = 0;
  return 0;
}

// A discarded block (which an empty movable block counts as) cannot be
// opened.  The length is the one the record holds for the block, which the
// library set exactly (openCreate, setEOF) or took at an earlier opening,
// as long as the block still holds that many bytes; a record with no
// length (a block just given through createSpec) takes the platform's
// size of the block.  That size is only a bound: Windows may report more
// than was asked for (seen for a block grown from length 0), which as a
// length would add bytes the file never had.
VMError QELVMCALLBACK mfOpen(FileSpec *spec, VMDWord mode) {
  MFSpecFields *fields = MF_FIELDS(spec);
  HGLOBAL block = blockOf(fields);
  if (block && (GlobalFlags(block) & GMEM_DISCARDED)) return VME_OPEN;
  if (mode == FM_MODE_WRITE || mode == FM_MODE_SHAREWRITE) spec->flags |= FSF_WRITE;
  else spec->flags &= ~FSF_WRITE;
  const SIZE_T size = block ? GlobalSize(block) : 0;
  if (fields->memLength == 0 || fields->memLength > size) fields->memLength = static_cast<VMDWord>(size);
  return 0;
}

// Frees the block and forgets its handle, so that nothing reaches the
// freed (or reused) handle through this record afterwards.
VMError QELVMCALLBACK mfRemove(FileSpec *spec) {
  MFSpecFields *fields = MF_FIELDS(spec);
  if (fields->memHandle) GlobalFree(blockOf(fields));
  fields->memHandle = 0;
  return 0;
}

VMError QELVMCALLBACK mfClose(FileSpec *) { return 0; }  // the block survives

VMError QELVMCALLBACK mfFlush(FileSpec *) { return 0; }

VMBool QELVMCALLBACK mfSameFile(FileSpec *a, FileSpec *b) {
  return MF_FIELDS(a)->memHandle == MF_FIELDS(b)->memHandle;
}

// ---- Installation ---------------------------------------------------------

namespace {

VMShort gId = -1;     // the system's identifier while installed
VMWord gInstalls = 0;  // installs not yet undone

const SFMProcs kProcs = {mfCreateSpec, mfOpenCreate, mfOpen,   mfRemove,
                         mfClose,      mfRead,       mfWrite,  mfFlush,
                         mfSetEOF,     mfGetEOF,     mfSameFile};

}  // namespace

}  // namespace qelvm::fs

// ---- Exports --------------------------------------------------------------

/* ===== MFInstallSFM (QELVM32.@41) ===== */
// Counted: the first call installs, later ones only count; every caller
// gets the same identifier.  0, or FMInstall's status (the system then
// stays uninstalled and -1 is stored).
extern "C" VMError QELVMAPI MFInstallSFM(VMShort *idOut) {
  using namespace qelvm::fs;
  if (!gInstalls) {
    gId = -1;
    const VMError status = FMInstall(&kProcs, &gId);
    if (status) {
      gId = -1;
      if (idOut) *idOut = gId;
      return status;
    }
    FMBufReqParms dflt;
    FMBufInitReqParms(nullptr, &dflt);
    dflt.writeSize = 512;
    FMBufSetDfltBuffering(gId, &dflt);
    FMBufAllowBuffering(gId, 1, 0);
  }
  ++gInstalls;
  if (idOut) *idOut = gId;
  return 0;
}

/* ===== MFUninstallSFM (QELVM32.@42) ===== */
extern "C" void QELVMAPI MFUninstallSFM(void) {
  using namespace qelvm::fs;
  if (!gInstalls || --gInstalls) return;
  FMUninstall(gId);
  gId = -1;
}

/* ===== MFHandle (QELVM32.@43) ===== */
// The memory block of a memory file (the host's to keep or free), or 0 for
// any other file and while the system is not installed.
extern "C" VMHandle QELVMAPI MFHandle(FileSpec *spec) {
  using namespace qelvm::fs;
  if (!spec || gId == -1 || spec->fsId != gId) return nullptr;
  return blockOf(MF_FIELDS(spec));
}
