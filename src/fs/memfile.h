// Memory files: a file whose bytes are the whole content of one movable
// global memory block (MF_FIELDS: memHandle, memLength at byte 48 of the
// FileSpec).  The entry points below fill the memory-file system's SFMProcs
// table; the clipboard-file system reuses the transfer and length routines
// for its own files, whose fields share the same two leading members.
//
// Each routine has the signature of its SFMProcs slot.  Units: positions,
// lengths and counts in bytes.
#pragma once

#include "qelvm32.h"

namespace qelvm::fs {

// Slot 5: copies count bytes at pos out of the block.  98 when
// pos + count passes memLength (nothing copied), VME_NOSPEC without a
// block, VME_NOLOCK when the block cannot be locked, else 0.
VMError QELVMCALLBACK mfRead(FileSpec *spec, VMDWord pos, VMDWord count, void *buffer);

// Slot 6: copies count bytes into the block at pos.  Never grows the file
// (the write core grows it through setEOF first): 98 when pos + count
// passes memLength; VME_NOSPEC, VME_NOLOCK as for mfRead; VME_READONLY
// when FSF_WRITE is clear.
VMError QELVMCALLBACK mfWrite(FileSpec *spec, VMDWord pos, VMDWord count, const void *buffer);

// Slot 8: sets memLength to newLength, growing the block when it is too
// short (by a factor: the block may be longer than the file until mfTrim;
// bytes added are not cleared).  VME_READONLY when FSF_WRITE is clear; 99
// (disk full) when the block cannot grow, memLength then unchanged; else
// 0.
VMError QELVMCALLBACK mfSetEOF(FileSpec *spec, VMDWord newLength);

// The same with the block resized to exactly newLength bytes every time
// (clipboard files, whose block goes to the clipboard as it is).
VMError QELVMCALLBACK mfSetEOFExactly(FileSpec *spec, VMDWord newLength);

// Cuts the block of a file open for writing to memLength (at close); a
// failure leaves it longer.
void mfTrim(FileSpec *spec);

// Slot 9: memLength.
VMDWord QELVMCALLBACK mfGetEOF(FileSpec *spec);

// The remaining slots, used by the memory-file system's own table.
VMError QELVMCALLBACK mfCreateSpec(FileSpec *spec, const void *args);
VMError QELVMCALLBACK mfOpenCreate(FileSpec *spec);
VMError QELVMCALLBACK mfOpen(FileSpec *spec, VMDWord mode);
VMError QELVMCALLBACK mfRemove(FileSpec *spec);
VMError QELVMCALLBACK mfClose(FileSpec *spec);
VMError QELVMCALLBACK mfFlush(FileSpec *spec);
VMBool QELVMCALLBACK mfSameFile(FileSpec *a, FileSpec *b);

}  // namespace qelvm::fs
