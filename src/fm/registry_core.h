// The file-system registry: installed file systems, the dispatcher that
// routes file-manager operations to their entry points, and the lending of
// each file system's buffering record to the buffering layer.  The
// exports FMInstall, FMUninstall and FMCreateSpec (registry.cpp) are its
// edge.
#pragma once

#include "qelvm32.h"

namespace qelvm::fm {

// Dispatcher operations: the SFMProcs slots reached through dispatch().
enum DispatchOp : int {
  kOpOpenCreate = 1,
  kOpOpen = 2,
  kOpRemove = 3,
  kOpClose = 4,
  kOpRead = 5,
  kOpWrite = 6,
  kOpFlush = 7,
  kOpSetEOF = 8,
};

// Slots looked up directly with procOf() and called with the table unlocked.
enum DirectSlot : int { kSlotGetEOF = 9, kSlotSameFile = 10 };

// Routes one operation on spec to its file system's entry point, with the
// flag rules of each operation.  arg is the mode (kOpOpen), the position
// (kOpRead, kOpWrite) or the new length (kOpSetEOF); count and buffer serve
// kOpRead and kOpWrite.  VME_BADFS, VME_NOLOCK, VME_NOPROC or the entry
// point's status (0 for kOpRemove and kOpClose, whose result is ignored).
VMError dispatch(int op, FileSpec *spec, VMDWord arg = 0, VMDWord count = 0,
                 void *buffer = nullptr);

// The entry point in slot `slot` of an installed, in-use file system, or
// null.
void *procOf(VMShort fsId, int slot);

// FMInstall, FMUninstall and FMCreateSpec with their arguments checked
// (procs, fsId and spec not null).  createSpec receives `slots`, the
// address of the first variable argument slot of the FMCreateSpec call.
VMError fmInstall(const SFMProcs *procs, VMShort *fsId);
void fmUninstall(VMShort fsId);
VMError fmCreateSpec(FileSpec *spec, VMShort fsId, VMDWord tag, const char *name,
                     const void *slots);

// The same lookup with the status the dispatcher gives for the record: 0
// (*proc then the entry point, null for an empty slot), VME_BADFS (fsId
// names no file system), VME_NOLOCK, or VME_NOPROC (its entry is free, the
// file system uninstalled); *proc is null on failure.
VMError findProc(VMShort fsId, int slot, void **proc);

#pragma pack(push, 1)
// A file system's buffering record (22 bytes, inside its registry entry).
struct FMBufFSParms {
  VMDWord allowWrite;  // write-buffering permission, nonzero = on
  VMDWord allowRead;   // read-buffering permission, nonzero = on
  FMBufReqParms dflt;  // sizes of a block made at open
};
#pragma pack(pop)
static_assert(sizeof(FMBufFSParms) == 22);

// Lends the buffering record of a file system: FS_NATIVE's and
// FS_RESERVED's records are held by the library itself, FS_STORAGE's and
// those of ordinary identifiers are in their registry entry (the table
// stays locked meanwhile).
// Null for -1 and identifiers of no installed file system; then nothing
// is to be returned.
FMBufFSParms *borrowBufRecord(VMShort fsId);
void returnBufRecord(VMShort fsId);

}  // namespace qelvm::fm
