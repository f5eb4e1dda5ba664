// The buffering layer's core (see bufblock_core.h).
//
// Divisions:
//   1. The block table (FMBufTable): numbers 1..255, handed out next-fit
//   2. Blocks and their buffers: create, allocate, free, release
//   3. Write-behind: the pending run and its write-out
//   4. Read buffers: use stamps, lookup, victims
//   5. Entry points
//
// Invariants kept here:
//   - The pending run always sits at the start of writeBuf and is
//     writeEnd - writeStart (mod 2^32) bytes, never more than writeSize.
//   - Buffers serve only an open file (FSF_OPEN), and the write buffer only
//     one open for writing (FSF_WRITE): otherwise transfers go straight to
//     the file system, as they would without buffering.
//   - Read buffers are allocated front to back, so readBufs[0].data tells
//     whether a block holds read buffers.
#include "fm/bufblock_core.h"

#include <cstring>

namespace qelvm::fm {
namespace {

// ---- 1. The block table ---------------------------------------------------

constexpr unsigned kTableSlots = 256;  // slot 0 is never used

FMBufBlock **g_table = nullptr;  // kTableSlots pointers, null = free slot
VMWord g_last = 0;               // the number handed out last
VMWord g_live = 0;               // live blocks

FMBufReadBuffer *readBufs(FMBufBlock *block) {
  static_assert(sizeof(FMBufBlock) % alignof(FMBufReadBuffer) == 0);
  return reinterpret_cast<FMBufReadBuffer *>(block + 1);
}

FMBufBlock *blockOf(const FileSpec *spec) {
  if (!spec || !spec->bufSlot || !g_table) return nullptr;
  return g_table[spec->bufSlot];
}

// The block's number, or 0 when the table cannot be made or is full.
VMByte registerBlock(const BufHost &host, FMBufBlock *block) {
  if (!g_table) {
    g_table = static_cast<FMBufBlock **>(host.alloc(kTableSlots * sizeof(FMBufBlock *), true));
    if (!g_table) return 0;
    g_live = 0;
    g_last = kTableSlots - 1;
  }
  unsigned n = g_last;
  do {
    n = n == kTableSlots - 1 ? 1 : n + 1;
  } while (g_table[n] && n != g_last);
  if (g_table[n]) return 0;
  g_table[n] = block;
  g_last = static_cast<VMWord>(n);
  ++g_live;
  return static_cast<VMByte>(n);
}

// Gives the block's number back and frees the block; its buffers must be
// freed already.
void releaseBlock(const BufHost &host, FileSpec *spec, FMBufBlock *block) {
  host.free(block);
  g_table[spec->bufSlot] = nullptr;
  spec->bufSlot = 0;
  if (--g_live == 0) {
    host.free(g_table);
    g_table = nullptr;
  }
}

// ---- 2. Blocks and their buffers ----------------------------------------

VMDWord capSize(VMDWord size) { return size > kBufMaxSize ? kBufMaxSize : size; }

// A new block from the file system's record and an optional explicit
// request.  Null when buffering is not allowed, when there is
// nothing to make, or for lack of memory or table numbers.
FMBufBlock *createBlock(const BufHost &host, FileSpec *spec, const FMBufFSParms &record,
                        const FMBufReqParms *request) {
  if (!record.allowWrite && !record.allowRead) return nullptr;
  if (!request && !record.dflt.writeSize && !record.dflt.readSize) return nullptr;
  const FMBufReqParms &source = request ? *request : record.dflt;

  VMDWord count = source.readCount;
  if (!source.readSize) count = 0;
  else if (!count) count = 1;
  if (count > kBufMaxReadCount) count = kBufMaxReadCount;

  auto *block = static_cast<FMBufBlock *>(
      host.alloc(sizeof(FMBufBlock) + count * sizeof(FMBufReadBuffer), true));
  if (!block) return nullptr;
  const VMByte number = registerBlock(host, block);
  if (!number) {
    host.free(block);
    return nullptr;
  }
  spec->bufSlot = number;

  if (request) block->request = *request;
  block->writeSize = capSize(source.writeSize);
  block->readSize = capSize(source.readSize);
  block->readCount = static_cast<VMWord>(count);
  block->lruClock = 0xFFFF;
  return block;
}

// Allocates what the block lacks and keeps what it
// holds; a buffer that cannot be had shrinks the block (fewer read
// buffers, or none, or no write buffer).  True when any buffer remains.
bool allocBuffers(const BufHost &host, FMBufBlock *block) {
  FMBufReadBuffer *bufs = readBufs(block);
  if (block->readSize && !bufs[0].data) {
    VMWord got = 0;
    for (; got < block->readCount; ++got) {
      auto *data = static_cast<VMByte *>(host.alloc(block->readSize, false));
      if (!data) break;
      bufs[got] = {data, 0, 0, 0, 0xFFFF};
    }
    block->readCount = got;
    if (!got) block->readSize = 0;
  }
  if (block->writeSize && !block->writeBuf) {
    block->writeBuf = static_cast<VMByte *>(host.alloc(block->writeSize, false));
    if (!block->writeBuf) block->writeSize = 0;
    block->dirty = 0;
    block->pendingAtEnd = 0;
  }
  return block->readSize || block->writeSize;
}

// Frees the block's buffers; pending bytes are not written here.
void freeBuffers(const BufHost &host, FMBufBlock *block) {
  FMBufReadBuffer *bufs = readBufs(block);
  for (VMWord i = 0; i < block->readCount; ++i) {
    if (bufs[i].data) host.free(bufs[i].data);
    bufs[i].data = nullptr;
    bufs[i].valid = 0;
  }
  if (block->writeBuf) host.free(block->writeBuf);
  block->writeBuf = nullptr;
  block->dirty = 0;
  block->pendingAtEnd = 0;
  block->runEOFKnown = 0;
}

bool hasReadBuffers(FMBufBlock *block) { return block->readSize && readBufs(block)[0].data; }
bool isOpen(const FileSpec *spec) { return spec->flags & FSF_OPEN; }

// Only transfers shorter than the buffer go through it.  A write to a file
// not open for writing is never buffered: it goes to the file system and
// fails there at once, instead of being acknowledged and failing later.
bool takesWrite(const FileSpec *spec, FMBufBlock *block, VMWord count) {
  return block->writeBuf && isOpen(spec) && (spec->flags & FSF_WRITE) && count &&
         count < block->writeSize;
}
bool takesRead(const FileSpec *spec, FMBufBlock *block, VMWord count) {
  return hasReadBuffers(block) && isOpen(spec) && count && count < block->readSize;
}

// ---- 3. Write-behind --------------------------------------------------------

// Writes the pending run out once; the bytes are given up whatever the
// outcome, and the write's status is returned.
VMError flushWrite(const BufHost &host, FileSpec *spec, FMBufBlock *block) {
  if (!isOpen(spec) || !block->dirty) return VME_OK;
  block->dirty = 0;
  block->pendingAtEnd = 0;
  block->runEOFKnown = 0;
  // The write-out is the layer's own business: the host's position stays
  // where its last operation left it.  (The write core would leave it at
  // the end of the run, and a following sequential transfer, or a flush
  // after a seek, would then land there.)
  const VMDWord at = spec->curPos;
  const VMError status =
      host.write(spec, block->writeStart, static_cast<VMWord>(block->writeEnd - block->writeStart),
                 block->writeBuf);
  spec->curPos = at;
  return status;
}

// The file system's end while a run is pending.  Nothing of the library
// moves it meanwhile except FMSetEOF (which forgets it), so it is measured
// once per run; not so when others may write the file between our calls.
VMDWord runFileEnd(const BufHost &host, FileSpec *spec, FMBufBlock *block, VMError *lost) {
  if (block->runEOFKnown) return block->runEOF;
  const VMDWord eof = host.getEOF(spec, lost);
  if (*lost) return 0;
  if (!host.othersMayWrite(spec)) {
    block->runEOF = eof;
    block->runEOFKnown = 1;
  }
  return eof;
}

// ---- 4. Read buffers ----------------------------------------------------------

void invalidateReads(FMBufBlock *block) {
  if (!block->readsValid) return;
  FMBufReadBuffer *bufs = readBufs(block);
  for (VMWord i = 0; i < block->readCount; ++i) bufs[i].valid = 0;
  block->readsValid = 0;
}

// Newer use gets a smaller stamp.  When the clock has run out, every
// buffer is restamped in index order (the last oldest) and the clock goes
// on from there; the buffer in hand gets no stamp of its own that time.
void stamp(FMBufBlock *block, FMBufReadBuffer *buf) {
  if (block->lruClock) {
    buf->stamp = block->lruClock--;
    return;
  }
  block->lruClock = 0xFFFF;
  FMBufReadBuffer *bufs = readBufs(block);
  for (VMWord i = block->readCount; i-- > 0;) bufs[i].stamp = block->lruClock--;
}

// The buffer holding pos, scanning from the last; null on a miss.
FMBufReadBuffer *lookup(FMBufBlock *block, VMDWord pos) {
  FMBufReadBuffer *bufs = readBufs(block);
  for (VMWord i = block->readCount; i-- > 0;)
    if (bufs[i].valid && bufs[i].start <= pos && pos < bufs[i].end) return &bufs[i];
  return nullptr;
}

// The first invalid buffer from the last, else the largest stamp (the
// highest index among equals).
FMBufReadBuffer *victim(FMBufBlock *block) {
  FMBufReadBuffer *bufs = readBufs(block);
  FMBufReadBuffer *oldest = nullptr;
  for (VMWord i = block->readCount; i-- > 0;) {
    if (!bufs[i].valid) return &bufs[i];
    if (!oldest || bufs[i].stamp > oldest->stamp) oldest = &bufs[i];
  }
  return oldest;
}

bool sameRequest(const FMBufReqParms &a, const FMBufReqParms &b) {
  return a.writeSize == b.writeSize && a.readSize == b.readSize && a.readCount == b.readCount &&
         a.reserved == b.reserved;
}

}  // namespace

// ---- 5. Entry points --------------------------------------------------------

bool FMBufOnOpen(const BufHost &host, FileSpec *spec) {
  FMBufBlock *block = blockOf(spec);
  if (!block) {
    FMBufFSParms record;
    if (!host.fsRecord(spec->fsId, &record)) return false;
    block = createBlock(host, spec, record, nullptr);
    if (!block) return false;
  } else {
    // A block that outlived its file's last opening (a failure closed the
    // file and FMClose then had nothing to release) describes bytes that
    // may no longer be the file's: nothing of it carries over.
    invalidateReads(block);
    block->dirty = 0;
    block->pendingAtEnd = 0;
    block->runEOFKnown = 0;
  }
  return allocBuffers(host, block);
}

void FMBufOnClose(const BufHost &host, FileSpec *spec) {
  FMBufBlock *block = blockOf(spec);
  if (!block) return;
  flushWrite(host, spec, block);  // FMClose cannot report; FMFlush can
  freeBuffers(host, block);
  releaseBlock(host, spec, block);
}

VMError FMBufSync(const BufHost &host, FileSpec *spec, unsigned how) {
  FMBufBlock *block = blockOf(spec);
  if (!block) return VME_OK;
  if (how & kBufSyncDropReads) invalidateReads(block);
  if (how & kBufSyncWrite) return flushWrite(host, spec, block);
  return VME_OK;
}

VMDWord FMBufPendingEOF(const FileSpec *spec) {
  const FMBufBlock *block = blockOf(spec);
  return block && block->pendingAtEnd ? block->writeEnd : 0;
}

VMError FMBufOnSetEOF(const BufHost &host, FileSpec *spec, VMDWord newEOF) {
  FMBufBlock *block = blockOf(spec);
  if (!block) return VME_OK;
  block->runEOFKnown = 0;
  if (block->dirty) {
    // A run reaching past the new end goes out first, so that the cut
    // cuts it; a run within it stays pending and the file's end is the
    // file system's again.
    if (block->writeEnd > newEOF) return flushWrite(host, spec, block);
    block->pendingAtEnd = 0;
    return VME_OK;
  }
  VMError lost = VME_OK;  // FMSetEOF meets and reports it itself
  if (hasReadBuffers(block) && host.getEOF(spec, &lost) > newEOF) invalidateReads(block);
  return VME_OK;
}

bool FMBufWriteCheck(const BufHost &host, FileSpec *spec, VMWord count, VMError *status) {
  FMBufBlock *block = blockOf(spec);
  if (!block) return false;
  invalidateReads(block);
  if (takesWrite(spec, block, count)) return true;
  // The write goes straight to the file system, after the pending run.
  const VMError flushed = flushWrite(host, spec, block);
  block->runEOFKnown = 0;
  if (flushed) *status = flushed;
  return false;
}

VMError FMBufWrite(const BufHost &host, FileSpec *spec, VMDWord pos, VMWord count,
                   const void *src) {
  FMBufBlock *block = blockOf(spec);
  if (!block || !takesWrite(spec, block, count)) {
    // Not a write for the buffer (FMBufWriteCheck would have said so):
    // after the pending run, straight to the file system.
    VMError status = VME_OK;
    FMBufWriteCheck(host, spec, count, &status);
    return status ? status : host.write(spec, pos, count, src);
  }
  const VMDWord end = pos + count;
  const auto *in = static_cast<const VMByte *>(src);
  VMDWord remaining = count;
  VMError status = VME_OK;

  if (block->dirty) {
    if (block->writeEnd == pos) {  // continues the run
      const VMDWord used = block->writeEnd - block->writeStart;
      const VMDWord n = remaining < block->writeSize - used ? remaining : block->writeSize - used;
      std::memcpy(block->writeBuf + used, in, n);
      block->writeEnd += n;
      if (used + n >= block->writeSize) status = flushWrite(host, spec, block);
      pos += n;
      in += n;
      remaining -= n;
    } else {
      status = flushWrite(host, spec, block);
    }
  }
  if (remaining) {  // fits: remaining <= count < writeSize
    std::memcpy(block->writeBuf, in, remaining);
    block->writeStart = pos;
    block->writeEnd = end;
    block->dirty = 1;
  }
  block->pendingAtEnd = 0;
  if (block->dirty && !status) {
    VMError lost = VME_OK;
    const VMDWord fileEnd = runFileEnd(host, spec, block, &lost);
    if (lost) {
      // The length query lost the file: the run can go nowhere, and this
      // write reports why.
      block->dirty = 0;
      status = lost;
    } else if (fileEnd <= end) {
      block->pendingAtEnd = 1;
    }
  }
  spec->curPos = end;
  return status;
}

bool FMBufReadCheck(const BufHost &host, FileSpec *spec, VMWord count, VMError *status) {
  FMBufBlock *block = blockOf(spec);
  if (!block) return false;
  // Every read sees what was written: the run goes out first, and a
  // failed write-out is the read's result.
  const VMError flushed = flushWrite(host, spec, block);
  if (flushed) {
    *status = flushed;
    return false;
  }
  return takesRead(spec, block, count);
}

VMError FMBufRead(const BufHost &host, FileSpec *spec, VMDWord pos, VMWord count, void *dst) {
  FMBufBlock *block = blockOf(spec);
  if (!block || !takesRead(spec, block, count))
    return VME_NOPROC;  // not a read for the buffers: the read core reads directly
  auto *out = static_cast<VMByte *>(dst);
  VMDWord remaining = count;

  while (FMBufReadBuffer *hit = lookup(block, pos)) {
    stamp(block, hit);
    const VMDWord n = remaining < hit->end - pos ? remaining : hit->end - pos;
    std::memcpy(out, hit->data + (pos - hit->start), n);
    spec->curPos = pos + n;
    remaining -= n;
    if (!remaining) return VME_OK;
    pos += n;
    out += n;
  }

  // Miss: fill a buffer from pos, as far as the file goes.
  const VMDWord saved = spec->curPos;
  VMError lost = VME_OK;  // then the fill fails, and the read core reports it
  const VMDWord toEnd = host.getEOF(spec, &lost) - pos;  // huge when pos is past the end
  spec->curPos = saved;
  const VMDWord fill = toEnd > block->readSize ? block->readSize : toEnd;

  FMBufReadBuffer *buf = victim(block);
  buf->valid = 0;
  const VMError status = host.read(spec, pos, static_cast<VMWord>(fill), buf->data);
  if (status) return status;
  buf->start = pos;
  buf->end = pos + fill;
  buf->valid = 1;
  block->readsValid = 1;
  stamp(block, buf);

  const VMDWord n = fill < remaining ? fill : remaining;
  std::memcpy(out, buf->data, n);
  spec->curPos = pos + n;
  return fill < remaining ? VME_EOF : VME_OK;
}

VMError FMBufRequestBuffering(const BufHost &host, FileSpec *spec, const FMBufReqParms *req) {
  if (!spec) return VME_NOSPEC;
  VMError status = VME_OK;
  FMBufBlock *block = blockOf(spec);
  if (block) {
    status = flushWrite(host, spec, block);
    invalidateReads(block);
    // A null request keeps the block, as an equal one does.
    if (req && !sameRequest(*req, block->request)) {
      freeBuffers(host, block);
      releaseBlock(host, spec, block);
      block = nullptr;
    }
  }
  if (!block) {
    FMBufFSParms record;
    if (!host.fsRecord(spec->fsId, &record)) return VME_NOLOCK;
    block = createBlock(host, spec, record, req);
    if (!block) {
      if (!status) status = VME_NOMEM;
    } else if (isOpen(spec)) {
      allocBuffers(host, block);  // what it gets does not change the status
    }
  }
  return status;
}

// ---- Views for tests ----------------------------------------------------

const FMBufBlock *FMBufBlockOf(const FileSpec *spec) { return blockOf(spec); }

const FMBufReadBuffer *FMBufReadBuffers(const FMBufBlock *block) {
  return readBufs(const_cast<FMBufBlock *>(block));
}

VMWord FMBufLiveBlocks() { return g_live; }

}  // namespace qelvm::fm
