// The buffering layer's core: the block table, per-file control blocks,
// the write-behind run and the LRU read buffers.  Platform-free: the file
// and the layer's memory are reached through a BufHost, which
// buffer_core.cpp binds to the read and write cores, the file's end and
// kind, the registry's buffering records and the room's locked memory.
//
// Divisions: the host interface; the control block; the entry points
// (the same steps as buffer_core.h, with the host first); the blocks.
#pragma once

#include "fm/buffer_core.h"
#include "fm/registry_core.h"
#include "qelvm32.h"

namespace qelvm::fm {

// ---- How the layer reaches the file and its memory --------------------

struct BufHost {
  // A read buffer's fill: at most count bytes at pos, as many as the file
  // holds there, straight from the file system (buffering bypassed):
  // VME_OK with *got of them, or the status.  curPos is the layer's.
  // count exceeds 65,535 only where readsAhead says so.
  VMError (*fill)(FileSpec *spec, VMDWord pos, VMDWord count, void *dst, VMDWord *got);
  // A write-out, straight to the file system; on success curPos is
  // pos + count.
  VMError (*write)(FileSpec *spec, VMDWord pos, VMWord count, const void *src);
  // The file's end as FMGetEOF reports it (also sets curPos to it).  When
  // it cannot be had because the file was lost (a detached native file
  // changed meanwhile: the file then counts as closed), *lost is the
  // reason; otherwise it is left alone.
  VMDWord (*getEOF)(FileSpec *spec, VMError *lost);
  // Whether others may change the file's end between the library's calls
  // (then it is asked for at every write, not once per pending run).
  bool (*othersMayWrite)(const FileSpec *spec);
  // Whether a fill may read ahead, into the buffers the next misses of a
  // sequential reader would take: no host sees the fills, and nobody else
  // may change the bytes meanwhile.
  bool (*readsAhead)(const FileSpec *spec);
  // Copies the buffering record of file system fsId; false when there is
  // none to be had.
  bool (*fsRecord)(VMShort fsId, FMBufFSParms *out);
  // Layer memory: size bytes (cleared when zero is set), kept at one
  // address until freed; null on failure.
  void *(*alloc)(VMDWord size, bool zero);
  void (*free)(void *memory);
};

// ---- The control block --------------------------------------------------

// Caps: a single buffer is at most 65,535 bytes (transfers are 16-bit), a
// block holds at most 3,636 read buffers, and block numbers are 1..255.
constexpr VMDWord kBufMaxSize = 65535;
constexpr VMWord kBufMaxReadCount = 3636;

struct FMBufReadBuffer {
  VMByte *data;   // readSize bytes; null when not allocated
  VMDWord start;  // file position of data[0]
  VMDWord end;    // one past the last valid byte
  VMDWord valid;  // the range holds the file's bytes
  VMWord stamp;   // use stamp: larger = used longer ago
  // How the layer finds buffers without walking them all: the valid
  // buffers in the order of their stamps (older, newer: indices, or
  // kBufNone at the ends), and the chains of the lookup index, one per
  // granule the range touches (a range touches at most two).
  VMWord older, newer;
  VMWord chain[2];
};

constexpr VMWord kBufNone = 0xFFFF;  // no buffer, no node

// One per buffered FileSpec; followed in the same allocation by readCount
// FMBufReadBuffer descriptors.
struct FMBufBlock {
  FMBufReqParms request;  // the explicit request as given; zero from defaults
  VMDWord writeSize;      // write buffer size in bytes, 0 = none
  VMDWord readSize;       // size of each read buffer, 0 = none
  VMWord readCount;       // read buffers in use
  VMWord lruClock;        // next use stamp; counts down from 0xFFFF
  VMDWord dirty;          // writeBuf holds a pending run
  VMDWord pendingAtEnd;   // the run reaches the file system's end: the
                          // file ends at writeEnd
  VMByte *writeBuf;       // the run, from its first byte; null = none yet
  VMDWord writeStart;     // file position of the run's first byte
  VMDWord writeEnd;       // one past its last byte
  // The file system's end measured for the current run (valid while
  // runEOFKnown), so that a sequential writer asks the file system for
  // its length once per run instead of once per write.
  VMDWord runEOF;
  VMDWord runEOFKnown;
  // The valid read buffers from the one used longest ago (oldest, the
  // victim once every buffer is valid) to the newest.
  VMWord oldest, newest;
  // The lookup index: position pos lies in granule pos >> granuleShift
  // (a granule is at least readSize bytes), whose bucket (granule &
  // bucketMask) heads a chain of the nodes of the valid buffers touching
  // it, highest index first.  Node 2i + k is buffer i's k-th granule.
  VMWord granuleShift;
  VMWord bucketMask;
  VMWord *buckets;
  // Invalid read buffers, a bit each (invalidWords), and a bit per word
  // that has one set (invalidSummary): the highest invalid index in a few
  // steps.
  VMDWord *invalidWords;
  VMDWord *invalidSummary;
  // The last fill: a miss within it or shortly after it reads on
  // sequentially and fills a whole buffer; any other miss fills only as
  // much as a random read needs.
  VMDWord fillStart, fillEnd;
  VMDWord filled;
  // Where fills read ahead: how many buffers the next sequential fill may
  // take (doubled at each miss exactly at the end of the last fill, 1
  // after any other miss).
  VMWord ahead;
  // The newest buffer as the hit path needs it (hotSize 0: none): its
  // bytes, their file position and number, and its stamp.
  VMWord *hotStamp;
  VMByte *hotData;
  VMDWord hotStart;
  VMDWord hotSize;
  // Set by bufLengthKnown: the file's length was had while the FileSpec's
  // flags were seqFlags, and nobody else may change it, so bytes the read
  // buffers hold lie within the file.  Cleared with the read buffers.
  VMDWord seqKnown;
  VMByte seqFlags;
  // The read buffers' memory when it is one allocation (null: a buffer
  // each); buffer i then lies readSize bytes before buffer i - 1, so that
  // the buffers a sequential reader takes one after another are adjacent.
  void *readArena;
};

// ---- Entry points (see buffer_core.h for where each runs and what it does;
// bufPendingEOF needs no host and is declared there) ---------------------

bool bufOnOpen(const BufHost &host, FileSpec *spec);
void bufOnClose(const BufHost &host, FileSpec *spec);
VMError bufSync(const BufHost &host, FileSpec *spec, unsigned how);
VMError bufOnSetEOF(const BufHost &host, FileSpec *spec, VMDWord newEOF);
bool bufWriteCheck(const BufHost &host, FileSpec *spec, VMWord count, VMError *status);
VMError bufWrite(const BufHost &host, FileSpec *spec, VMDWord pos, VMWord count, const void *src);
// bufServeRead's two halves: bufReadCheck writes pending data out (a
// failure stored through status, the result false) and says whether a read
// of count bytes is for the read buffers; bufRead serves it (VME_NOPROC
// when it is not for them).
bool bufReadCheck(const BufHost &host, FileSpec *spec, VMWord count, VMError *status);
VMError bufRead(const BufHost &host, FileSpec *spec, VMDWord pos, VMWord count, void *dst);
bool bufServeRead(const BufHost &host, FileSpec *spec, VMDWord pos, VMWord count, void *dst,
                  VMError *status);
VMError bufRequestBuffering(const BufHost &host, FileSpec *spec, const FMBufReqParms *req);

// ---- The blocks -----------------------------------------------------------

// The block of a FileSpec (its bufSlot in the block table), or null.
FMBufBlock *bufBlockOf(const FileSpec *spec);

// A block's read buffer descriptors, which follow it in its allocation.
inline FMBufReadBuffer *bufReadBuffers(FMBufBlock *block) {
  static_assert(sizeof(FMBufBlock) % alignof(FMBufReadBuffer) == 0);
  return reinterpret_cast<FMBufReadBuffer *>(block + 1);
}
inline const FMBufReadBuffer *bufReadBuffers(const FMBufBlock *block) {
  return bufReadBuffers(const_cast<FMBufBlock *>(block));
}

}  // namespace qelvm::fm
