// Memory files: the memory-file system's entry points (see memfile.h) and
// its three exports.
//
// Divisions: the entry points (transfers, length, the rest of the table);
// installation; the exports.
//
// The file's block is movable global memory allocated GMEM_MOVEABLE only
// (not zeroed, not shared), locked for the span of one copy; the library
// sizes it to the file's length, which the record keeps (memLength).  The
// system installs under an ordinary identifier (fs/install.h) and gives
// itself a 512-byte write-behind buffer by default.
#include "fs/memfile.h"

#include <cstring>

#include <windows.h>

#include "fs/install.h"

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
  if (!count) return write && !(spec->flags & FSF_WRITE) ? VME_READONLY : VME_OK;
  auto *bytes = static_cast<VMByte *>(GlobalLock(blockOf(fields)));
  if (!bytes) return VME_NOLOCK;
  VMError status = VME_OK;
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

namespace {

// newLength as the file's length, the block grown (ample: by a factor)
// when it is too short.
VMError setLength(FileSpec *spec, VMDWord newLength, bool ample) {
  if (!(spec->flags & FSF_WRITE)) return VME_READONLY;
  MFSpecFields *fields = MF_FIELDS(spec);
  if (newLength == fields->memLength) return VME_OK;
  HGLOBAL held = blockOf(fields);
  if (!ample || (newLength > fields->memLength && (!held || newLength > GlobalSize(held)))) {
    VMHandle block = held;
    const VMDWord grown = newLength <= 0x7FFFFFFFu ? newLength * 2 : newLength;
    const bool larger = ample && grown > newLength && MMResizeHandle(&block, grown) == VME_OK;
    if (!larger && MMResizeHandle(&block, newLength)) return VME_DISKFULL;
    fields->memHandle = handleValue(static_cast<HGLOBAL>(block));
  }
  fields->memLength = newLength;
  return VME_OK;
}

}  // namespace

// A file that grows past its block gets a block twice the new length
// (exactly the length when that much cannot be had), so that a file
// written by appending is copied about once per byte in all instead of
// once per write-out: a resize copies the block (Wine's heap copies it a
// byte at a time, about 1 ns a byte here, so the factor is 2 rather than
// 1.5, which copies twice as much).  A file that shrinks keeps its block.
// The block is cut to the file's length when the file is closed (mfTrim).
VMError QELVMCALLBACK mfSetEOF(FileSpec *spec, VMDWord newLength) {
  return setLength(spec, newLength, true);
}

VMError QELVMCALLBACK mfSetEOFExactly(FileSpec *spec, VMDWord newLength) {
  return setLength(spec, newLength, false);
}

void mfTrim(FileSpec *spec) {
  MFSpecFields *fields = MF_FIELDS(spec);
  HGLOBAL held = blockOf(fields);
  if (!(spec->flags & FSF_WRITE) || !held || GlobalSize(held) <= fields->memLength) return;
  VMHandle block = held;
  if (MMResizeHandle(&block, fields->memLength) == VME_OK)
    fields->memHandle = handleValue(static_cast<HGLOBAL>(block));
}

VMDWord QELVMCALLBACK mfGetEOF(FileSpec *spec) { return MF_FIELDS(spec)->memLength; }

// args: the first further argument of FMCreateSpec, the handle of an
// existing block (0 for none).
VMError QELVMCALLBACK mfCreateSpec(FileSpec *spec, const void *args) {
  MFSpecFields *fields = MF_FIELDS(spec);
  std::memset(fields, 0, sizeof *fields);
  if (args) std::memcpy(&fields->memHandle, args, sizeof fields->memHandle);
  return VME_OK;
}

// A new empty block; a block given through createSpec stays the host's.
VMError QELVMCALLBACK mfOpenCreate(FileSpec *spec) {
  MFSpecFields *fields = MF_FIELDS(spec);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
  fields->memHandle = handleValue(block);
  if (!block) return VME_NOMEM;
  spec->flags |= FSF_WRITE;
  fields->memLength = 0;
  return VME_OK;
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
  if (fields->memLength == 0 || fields->memLength > size)
    fields->memLength = static_cast<VMDWord>(size);
  return VME_OK;
}

// Frees the block and forgets its handle, so that nothing reaches the
// freed (or reused) handle through this record afterwards.
VMError QELVMCALLBACK mfRemove(FileSpec *spec) {
  MFSpecFields *fields = MF_FIELDS(spec);
  if (fields->memHandle) GlobalFree(blockOf(fields));
  fields->memHandle = 0;
  return VME_OK;
}

// The block survives, as long as the file.
VMError QELVMCALLBACK mfClose(FileSpec *spec) {
  mfTrim(spec);
  return VME_OK;
}

VMError QELVMCALLBACK mfFlush(FileSpec *) { return VME_OK; }

VMBool QELVMCALLBACK mfSameFile(FileSpec *a, FileSpec *b) {
  return MF_FIELDS(a)->memHandle == MF_FIELDS(b)->memHandle;
}

// ---- Installation ---------------------------------------------------------

namespace {

const SFMProcs kProcs = {mfCreateSpec, mfOpenCreate, mfOpen,   mfRemove, mfClose,   mfRead,
                         mfWrite,      mfFlush,      mfSetEOF, mfGetEOF, mfSameFile};

// Every memory file gets a 512-byte write-behind buffer and no read buffers
// unless the host asks otherwise.
void setDefaultBuffering(VMShort id) {
  FMBufReqParms dflt;
  FMBufInitReqParms(nullptr, &dflt);
  dflt.writeSize = 512;
  FMBufSetDfltBuffering(id, &dflt);
  FMBufAllowBuffering(id, 1, 0);
}

BuiltInSystem g_system = {&kProcs, setDefaultBuffering, -1, 0};

}  // namespace

}  // namespace qelvm::fs

// ---- Exports --------------------------------------------------------------

/* ===== MFInstallSFM (QELVM32.@41) ===== */
extern "C" VMError QELVMAPI MFInstallSFM(VMShort *idOut) {
  return qelvm::fs::installBuiltIn(qelvm::fs::g_system, idOut,
                                   qelvm::fs::FailedInstall::kStoreNoId);
}

/* ===== MFUninstallSFM (QELVM32.@42) ===== */
extern "C" void QELVMAPI MFUninstallSFM(void) { qelvm::fs::uninstallBuiltIn(qelvm::fs::g_system); }

/* ===== MFHandle (QELVM32.@43) ===== */
extern "C" VMHandle QELVMAPI MFHandle(FileSpec *spec) {
  using namespace qelvm::fs;
  return isFileOf(g_system, spec) ? blockOf(MF_FIELDS(spec)) : nullptr;
}
