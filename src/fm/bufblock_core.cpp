// The buffering layer's core (see bufblock_core.h).
//
// Divisions:
//   1. The block table: numbers 1..255, handed out next-fit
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

#include <bit>
#include <cstdint>
#include <cstring>

namespace qelvm::fm {
namespace {

// ---- 1. The block table ---------------------------------------------------

constexpr unsigned kTableSlots = 256;  // slot 0 is never used

FMBufBlock **g_table = nullptr;  // kTableSlots pointers, null = free slot
VMWord g_last = 0;               // the number handed out last
VMWord g_live = 0;               // live blocks

}  // namespace

FMBufBlock *bufBlockOf(const FileSpec *spec) {
  if (!spec || !spec->bufSlot || !g_table) return nullptr;
  return g_table[spec->bufSlot];
}

namespace {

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

void markInvalid(FMBufBlock *block, VMWord i);
void invalidateReads(FMBufBlock *block);

VMDWord capSize(VMDWord size) { return size > kBufMaxSize ? kBufMaxSize : size; }

// The read buffers' one allocation starts at a multiple of this.
constexpr VMDWord kArenaAlign = 64;

// The lookup index and the invalid bits of a block of `count` read buffers
// of readSize bytes: buckets a power of two, at least two per buffer (a
// buffer has up to two nodes; consecutive granules never share a bucket);
// a granule the smallest power of two that holds a buffer.
struct IndexShape {
  VMDWord buckets = 0;
  VMDWord invalidWords = 0, summaryWords = 0;
  VMWord granuleShift = 0;
};

IndexShape indexShape(VMDWord count, VMDWord readSize) {
  IndexShape shape;
  if (!count) return shape;
  shape.buckets = 2;
  while (shape.buckets < 2 * count) shape.buckets *= 2;
  shape.invalidWords = (count + 31) / 32;
  shape.summaryWords = (shape.invalidWords + 31) / 32;
  while ((1u << shape.granuleShift) < readSize) ++shape.granuleShift;
  return shape;
}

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

  const IndexShape shape = indexShape(count, capSize(source.readSize));
  auto *block = static_cast<FMBufBlock *>(
      host.alloc(sizeof(FMBufBlock) + count * sizeof(FMBufReadBuffer) +
                     (shape.invalidWords + shape.summaryWords) * sizeof(VMDWord) +
                     shape.buckets * sizeof(VMWord),
                 true));
  if (!block) return nullptr;
  auto *words = reinterpret_cast<VMDWord *>(bufReadBuffers(block) + count);
  block->invalidWords = words;
  block->invalidSummary = words + shape.invalidWords;
  block->buckets = reinterpret_cast<VMWord *>(words + shape.invalidWords + shape.summaryWords);
  for (VMDWord b = 0; b < shape.buckets; ++b) block->buckets[b] = kBufNone;
  block->bucketMask = static_cast<VMWord>(shape.buckets ? shape.buckets - 1 : 0);
  block->granuleShift = shape.granuleShift;
  block->oldest = block->newest = kBufNone;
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
  FMBufReadBuffer *bufs = bufReadBuffers(block);
  if (block->readSize && !bufs[0].data) {
    // Only the buffers obtained count as invalid ones.
    const VMDWord words = (block->readCount + 31u) / 32;
    std::memset(block->invalidWords, 0, words * sizeof(VMDWord));
    std::memset(block->invalidSummary, 0, (words + 31) / 32 * sizeof(VMDWord));
    // One allocation where it can be had, aligned to a cache line, the
    // buffers in it from the last to the first; else a buffer each.
    const VMDWord arenaSize = block->readCount * block->readSize + kArenaAlign - 1;
    block->readArena = block->readCount > 1 ? host.alloc(arenaSize, false) : nullptr;
    VMByte *arena = nullptr;
    if (block->readArena) {
      const auto base = reinterpret_cast<std::uintptr_t>(block->readArena);
      arena =
          reinterpret_cast<VMByte *>((base + kArenaAlign - 1) & ~std::uintptr_t(kArenaAlign - 1));
    }
    VMWord got = 0;
    for (; got < block->readCount; ++got) {
      auto *data = arena ? arena + (block->readCount - 1u - got) * block->readSize
                         : static_cast<VMByte *>(host.alloc(block->readSize, false));
      if (!data) break;
      bufs[got] = {data, 0, 0, 0, 0xFFFF, kBufNone, kBufNone, {kBufNone, kBufNone}};
      markInvalid(block, got);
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
  FMBufReadBuffer *bufs = bufReadBuffers(block);
  invalidateReads(block);
  for (VMWord i = 0; i < block->readCount; ++i) {
    if (bufs[i].data && !block->readArena) host.free(bufs[i].data);
    bufs[i].data = nullptr;
    bufs[i].valid = 0;
  }
  if (block->readArena) host.free(block->readArena);
  block->readArena = nullptr;
  if (block->writeBuf) host.free(block->writeBuf);
  block->writeBuf = nullptr;
  block->dirty = 0;
  block->pendingAtEnd = 0;
  block->runEOFKnown = 0;
}

bool hasReadBuffers(FMBufBlock *block) { return block->readSize && bufReadBuffers(block)[0].data; }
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
//
// Found in a few steps whatever their number: the lookup index gives the
// buffers touching a position's granule, the use order gives the victim
// once every buffer is valid, and the invalid bits the highest invalid
// buffer before that.  They answer exactly as a scan of every descriptor
// from the last to the first would: the lookup the highest index holding
// the position, the victim the first invalid buffer from the last, else
// the largest stamp (valid buffers' stamps are distinct).

void markInvalid(FMBufBlock *block, VMWord i) {
  block->invalidWords[i >> 5] |= 1u << (i & 31);
  block->invalidSummary[i >> 10] |= 1u << ((i >> 5) & 31);
}

void clearInvalid(FMBufBlock *block, VMWord i) {
  const VMWord word = i >> 5;
  block->invalidWords[word] &= ~(1u << (i & 31));
  if (!block->invalidWords[word]) block->invalidSummary[word >> 5] &= ~(1u << (word & 31));
}

int highBit(VMDWord bits) { return 31 - std::countl_zero(bits); }

// The highest invalid index, or kBufNone.
VMWord highestInvalid(const FMBufBlock *block) {
  for (int s = (block->readCount + 1023) >> 10; s-- > 0;) {
    if (const VMDWord summary = block->invalidSummary[s]) {
      const int word = s * 32 + highBit(summary);
      return static_cast<VMWord>(word * 32 + highBit(block->invalidWords[word]));
    }
  }
  return kBufNone;
}

VMWord bucketOf(const FMBufBlock *block, VMDWord pos) {
  return static_cast<VMWord>((pos >> block->granuleShift) & block->bucketMask);
}

// The buckets of buffer i's nodes (the second kBufNone when its range
// lies in one granule).
void bucketsOf(const FMBufBlock *block, const FMBufReadBuffer &buf, VMWord out[2]) {
  out[0] = bucketOf(block, buf.start);
  const bool two = (buf.start >> block->granuleShift) != ((buf.end - 1) >> block->granuleShift);
  out[1] = two ? bucketOf(block, buf.end - 1) : kBufNone;
}

// Buffer i's range enters the index, each node in its chain before the
// nodes of lower buffers.  An empty range (a fill at the end) holds no
// position and stays out.
void indexInsert(FMBufBlock *block, FMBufReadBuffer *bufs, VMWord i) {
  FMBufReadBuffer &buf = bufs[i];
  if (buf.end == buf.start) return;
  VMWord buckets[2];
  bucketsOf(block, buf, buckets);
  for (int k = 0; k < 2 && buckets[k] != kBufNone; ++k) {
    VMWord *link = &block->buckets[buckets[k]];
    while (*link != kBufNone && (*link >> 1) > i) link = &bufs[*link >> 1].chain[*link & 1];
    buf.chain[k] = *link;
    *link = static_cast<VMWord>(2 * i + k);
  }
}

void indexRemove(FMBufBlock *block, FMBufReadBuffer *bufs, VMWord i) {
  FMBufReadBuffer &buf = bufs[i];
  if (buf.end == buf.start) return;
  VMWord buckets[2];
  bucketsOf(block, buf, buckets);
  for (int k = 0; k < 2 && buckets[k] != kBufNone; ++k) {
    const VMWord node = static_cast<VMWord>(2 * i + k);
    VMWord *link = &block->buckets[buckets[k]];
    while (*link != node) link = &bufs[*link >> 1].chain[*link & 1];
    *link = buf.chain[k];
  }
}

void unlinkUse(FMBufBlock *block, FMBufReadBuffer *bufs, VMWord i) {
  const VMWord older = bufs[i].older, newer = bufs[i].newer;
  if (older != kBufNone) {
    bufs[older].newer = newer;
  } else {
    block->oldest = newer;
  }
  if (newer != kBufNone) {
    bufs[newer].older = older;
  } else {
    block->newest = older;
  }
}

void pushNewest(FMBufBlock *block, FMBufReadBuffer *bufs, VMWord i) {
  bufs[i].newer = kBufNone;
  bufs[i].older = block->newest;
  if (block->newest != kBufNone) {
    bufs[block->newest].newer = i;
  } else {
    block->oldest = i;
  }
  block->newest = i;
}

// Whether a buffer of a higher index than i holds any of i's bytes (the
// lookup would then answer it for those).
bool overlappedAbove(const FMBufBlock *block, const FMBufReadBuffer *bufs, VMWord i) {
  const FMBufReadBuffer &buf = bufs[i];
  VMWord buckets[2];
  bucketsOf(block, buf, buckets);
  for (int k = 0; k < 2 && buckets[k] != kBufNone; ++k) {
    for (VMWord node = block->buckets[buckets[k]]; node != kBufNone && (node >> 1) > i;) {
      const FMBufReadBuffer &other = bufs[node >> 1];
      if (other.start < buf.end && buf.start < other.end) return true;
      node = other.chain[node & 1];
    }
  }
  return false;
}

// The hit path's copy of the newest buffer, after the use order changed:
// none where the newest is not the buffer the lookup finds for each of
// its bytes.
void noteNewest(FMBufBlock *block, FMBufReadBuffer *bufs) {
  const VMWord i = block->newest;
  if (i == kBufNone || bufs[i].end == bufs[i].start || overlappedAbove(block, bufs, i)) {
    block->hotSize = 0;
    return;
  }
  FMBufReadBuffer &buf = bufs[i];
  block->hotStamp = &buf.stamp;
  block->hotData = buf.data;
  block->hotStart = buf.start;
  block->hotSize = buf.end - buf.start;
}

// Every read buffer invalid; only the valid ones are visited.
void invalidateReads(FMBufBlock *block) {
  FMBufReadBuffer *bufs = bufReadBuffers(block);
  for (VMWord i = block->newest; i != kBufNone; i = bufs[i].older) {
    FMBufReadBuffer &buf = bufs[i];
    buf.valid = 0;
    markInvalid(block, i);
    if (buf.end != buf.start) {
      // Every chain holds valid buffers only: emptying the buckets they
      // touch empties the index.
      VMWord buckets[2];
      bucketsOf(block, buf, buckets);
      block->buckets[buckets[0]] = kBufNone;
      if (buckets[1] != kBufNone) block->buckets[buckets[1]] = kBufNone;
    }
  }
  block->oldest = block->newest = kBufNone;
  block->hotSize = 0;
  block->seqKnown = 0;
}

// Buffer i (a victim) invalid before its fill.
void invalidate(FMBufBlock *block, FMBufReadBuffer *bufs, VMWord i) {
  if (!bufs[i].valid) return;
  unlinkUse(block, bufs, i);
  indexRemove(block, bufs, i);
  bufs[i].valid = 0;
  markInvalid(block, i);
  noteNewest(block, bufs);
}

// Newer use gets a smaller stamp.  When the clock has run out, every
// buffer is restamped in index order (the last oldest) and the clock goes
// on from there; the buffer in hand gets no stamp of its own that time.
// The use order follows the stamps.
void stamp(FMBufBlock *block, FMBufReadBuffer *bufs, VMWord i) {
  if (block->lruClock) {
    bufs[i].stamp = block->lruClock--;
    if (block->newest != i) {
      unlinkUse(block, bufs, i);
      pushNewest(block, bufs, i);
      noteNewest(block, bufs);
    }
    return;
  }
  block->lruClock = 0xFFFF;
  block->oldest = block->newest = kBufNone;
  for (VMWord j = block->readCount; j-- > 0;) {
    bufs[j].stamp = block->lruClock--;
    if (bufs[j].valid) pushNewest(block, bufs, j);
  }
  noteNewest(block, bufs);
}

// The buffer holding pos with the highest index, or kBufNone.
VMWord lookup(const FMBufBlock *block, const FMBufReadBuffer *bufs, VMDWord pos) {
  for (VMWord node = block->buckets[bucketOf(block, pos)]; node != kBufNone;) {
    const FMBufReadBuffer &buf = bufs[node >> 1];
    if (buf.start <= pos && pos < buf.end) return static_cast<VMWord>(node >> 1);
    node = buf.chain[node & 1];
  }
  return kBufNone;
}

// The first invalid buffer from the last, else the one used longest ago.
VMWord victim(const FMBufBlock *block) {
  const VMWord invalid = highestInvalid(block);
  return invalid != kBufNone ? invalid : block->oldest;
}

// How much a miss at pos fills: a whole buffer where the reader goes on
// from the last fill (within it or up to a buffer beyond its end) or from
// a buffer it has just read to its end; elsewhere, as for a random read,
// only what the read needs rounded up to kRandomFill, since the rest of a
// buffer would seldom be read before it is replaced.
constexpr VMDWord kRandomFill = 512;

VMDWord fillSize(const FMBufBlock *block, VMDWord pos, VMWord count, bool goesOn) {
  const bool sequential = goesOn || !block->filled ||
                          (pos >= block->fillStart &&
                           pos < static_cast<unsigned long long>(block->fillEnd) + block->readSize);
  if (sequential) return block->readSize;
  const VMDWord wanted = count > kRandomFill ? count : kRandomFill;
  return wanted < block->readSize ? wanted : block->readSize;
}

// count bytes from a buffer to the host's: records of up to 64 bytes, the
// most common, without a call (moves of 16 bytes, the last ones
// overlapping; a buffer and the host's memory never overlap).
inline void copySmall(VMByte *out, const VMByte *in, VMDWord count) {
  if (count >= 16 && count <= 64) {
    std::memcpy(out, in, 16);
    std::memcpy(out + count - 16, in + count - 16, 16);
    if (count > 32) {
      std::memcpy(out + 16, in + 16, 16);
      std::memcpy(out + count - 32, in + count - 32, 16);
    }
  } else if (count >= 16) {
    std::memcpy(out, in, count);
  } else if (count >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + count - 8, in + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + count - 4, in + count - 4, 4);
  } else {
    for (VMDWord k = 0; k < count; ++k) out[k] = in[k];
  }
}

// Buffer i, just filled with count bytes at pos, valid and the newest.
void settle(FMBufBlock *block, FMBufReadBuffer *bufs, VMWord i, VMDWord pos, VMDWord count) {
  FMBufReadBuffer &buf = bufs[i];
  buf.start = pos;
  buf.end = pos + count;
  buf.valid = 1;
  clearInvalid(block, i);
  indexInsert(block, bufs, i);
  pushNewest(block, bufs, i);
  stamp(block, bufs, i);
  noteNewest(block, bufs);
}

// A read ahead takes at most this many bytes of buffers.
constexpr VMDWord kMaxAhead = 128u << 10;

// Where the fills read ahead, a miss of a reader going on sequentially
// (exactly at the end of the last fill) takes, besides the victim v
// (invalid already), the buffers that the next misses would take one
// after another, as long as each lies right after the one before in
// memory: buffers v - 1, v - 2, ... of the one allocation.  Each is taken
// only where the scan would choose it once the buffers before it were
// filled (the highest invalid, else the one used longest ago), so a
// reader that goes on finds the bytes where it would have had them
// filled, and one that does not finds its other buffers as they were.
// The number taken doubles from one such miss to the next, up to every
// buffer or kMaxAhead bytes; any other miss takes one.  The taken
// buffers are invalid, and not counted as such, until they are settled
// or given up.  size is the victim's fill (a whole buffer where the reader
// goes on).  Returns how many were taken (v included).
VMWord takeAhead(const BufHost &host, const FileSpec *spec, FMBufBlock *block,
                 FMBufReadBuffer *bufs, VMWord v, VMDWord pos, VMDWord size) {
  const bool goesOn = size == block->readSize && block->filled && pos == block->fillEnd;
  VMDWord limit = kMaxAhead / block->readSize;
  if (limit > block->readCount) limit = block->readCount;
  VMDWord ahead = goesOn ? 2u * block->ahead : 1;
  if (ahead > limit) ahead = limit ? limit : 1;
  block->ahead = static_cast<VMWord>(ahead);
  if (ahead < 2 || !host.readsAhead(spec)) return 1;
  clearInvalid(block, v);
  VMWord taken = 1;
  while (taken < ahead) {
    const VMWord last = static_cast<VMWord>(v - taken + 1);
    if (last == 0 || bufs[last - 1].data != bufs[last].data + block->readSize ||
        victim(block) != last - 1)
      break;
    invalidate(block, bufs, static_cast<VMWord>(last - 1));
    clearInvalid(block, static_cast<VMWord>(last - 1));
    ++taken;
  }
  if (taken == 1) markInvalid(block, v);
  return taken;
}

// The read from the buffers (takesRead said yes): hits first, then one
// fill of the victim at the first missing byte.
VMError readBuffered(const BufHost &host, FileSpec *spec, FMBufBlock *block, VMDWord pos,
                     VMWord count, void *dst) {
  FMBufReadBuffer *bufs = bufReadBuffers(block);
  auto *out = static_cast<VMByte *>(dst);
  VMDWord remaining = count;
  bool goesOn = false;
  for (VMWord i; (i = lookup(block, bufs, pos)) != kBufNone;) {
    const FMBufReadBuffer &hit = bufs[i];
    stamp(block, bufs, i);
    const VMDWord n = remaining < hit.end - pos ? remaining : hit.end - pos;
    std::memcpy(out, hit.data + (pos - hit.start), n);
    spec->curPos = pos + n;
    remaining -= n;
    if (!remaining) return VME_OK;
    pos += n;
    out += n;
    goesOn = true;
  }

  // Miss: fill the victim from pos, as far as the file goes.
  const VMDWord size = fillSize(block, pos, count, goesOn);
  const VMWord v = victim(block);
  invalidate(block, bufs, v);
  const VMWord taken = takeAhead(host, spec, block, bufs, v, pos, size);
  const VMDWord saved = spec->curPos;
  VMDWord got = 0;
  VMError status = taken > 1 ? host.fill(spec, pos, taken * size, bufs[v].data, &got) : VME_OK;
  if (taken == 1 || status) {
    // One buffer (also after a read ahead that failed: the buffers it
    // took are given up, and the victim's own fill decides the read).
    for (VMWord k = 0; k < taken; ++k) markInvalid(block, static_cast<VMWord>(v - k));
    status = host.fill(spec, pos, size, bufs[v].data, &got);
    if (status) {
      spec->curPos = saved;
      return status;  // the victim stays invalid
    }
    settle(block, bufs, v, pos, got);
  } else {
    // The buffers taken ahead first, as the misses after this one would
    // have filled them; the victim, which serves this read, last.
    for (VMWord k = 1; k < taken; ++k) {
      const VMDWord offset = k * size;
      if (offset >= got) {
        markInvalid(block, static_cast<VMWord>(v - k));  // beyond the end of the file
      } else {
        settle(block, bufs, static_cast<VMWord>(v - k), pos + offset,
               got - offset < size ? got - offset : size);
      }
    }
    settle(block, bufs, v, pos, got < size ? got : size);
  }
  block->fillStart = pos;
  block->fillEnd = pos + got;
  block->filled = 1;

  const VMDWord n = got < remaining ? got : remaining;
  std::memcpy(out, bufs[v].data, n);
  spec->curPos = pos + n;
  return got < remaining ? VME_EOF : VME_OK;
}

// The rest of bufHit's work: a read the newest buffer does not serve on
// its own (lookup's answer is another buffer, or none).
bool hitElsewhere(FileSpec *spec, FMBufBlock *block, VMDWord pos, VMWord count, void *dst) {
  // The head of the bucket's chain is the buffer with the highest index
  // there: where it holds pos it is lookup's answer.  Stamping the newest
  // buffer does not change the use order.
  if (block->dirty || !count || count >= block->readSize || !(spec->flags & FSF_OPEN)) return false;
  FMBufReadBuffer *bufs = bufReadBuffers(block);
  const VMWord head = block->buckets[bucketOf(block, pos)];
  VMWord i = head == kBufNone ? kBufNone : static_cast<VMWord>(head >> 1);
  if (i != kBufNone && !(bufs[i].start <= pos && pos < bufs[i].end)) i = lookup(block, bufs, pos);
  if (i == kBufNone || bufs[i].end - pos < count) return false;
  if (block->lruClock && block->newest == i) {
    bufs[i].stamp = block->lruClock--;
  } else {
    stamp(block, bufs, i);
  }
  copySmall(static_cast<VMByte *>(dst), bufs[i].data + (pos - bufs[i].start), count);
  spec->curPos = pos + count;
  return true;
}

// bufHit's work, inlined where reads are served.  A reader mostly reads
// on in the buffer it read last, the newest: noteNewest keeps what such a
// read needs in the block, where no other buffer would serve it instead.
inline bool hit(FileSpec *spec, VMDWord pos, VMWord count, void *dst) {
  FMBufBlock *block = bufBlockOf(spec);
  if (!block) return false;
  const VMDWord offset = pos - block->hotStart;
  if (offset < block->hotSize && count <= block->hotSize - offset && count &&
      count < block->readSize && block->lruClock && !block->dirty && (spec->flags & FSF_OPEN)) {
    *block->hotStamp = block->lruClock--;
    copySmall(static_cast<VMByte *>(dst), block->hotData + offset, count);
    spec->curPos = pos + count;
    return true;
  }
  return hitElsewhere(spec, block, pos, count, dst);
}

bool sameRequest(const FMBufReqParms &a, const FMBufReqParms &b) {
  return a.writeSize == b.writeSize && a.readSize == b.readSize && a.readCount == b.readCount &&
         a.reserved == b.reserved;
}

}  // namespace

// ---- 5. Entry points --------------------------------------------------------

bool bufOnOpen(const BufHost &host, FileSpec *spec) {
  FMBufBlock *block = bufBlockOf(spec);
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

void bufOnClose(const BufHost &host, FileSpec *spec) {
  FMBufBlock *block = bufBlockOf(spec);
  if (!block) return;
  flushWrite(host, spec, block);  // FMClose cannot report; FMFlush can
  freeBuffers(host, block);
  releaseBlock(host, spec, block);
}

VMError bufSync(const BufHost &host, FileSpec *spec, unsigned how) {
  FMBufBlock *block = bufBlockOf(spec);
  if (!block) return VME_OK;
  if (how & kBufSyncDropReads) invalidateReads(block);
  if (how & kBufSyncWrite) return flushWrite(host, spec, block);
  return VME_OK;
}

bool bufHasReadBuffers(const FileSpec *spec) {
  FMBufBlock *block = bufBlockOf(spec);
  return block && hasReadBuffers(block);
}

VMDWord bufPendingEOF(const FileSpec *spec) {
  const FMBufBlock *block = bufBlockOf(spec);
  return block && block->pendingAtEnd ? block->writeEnd : 0;
}

VMError bufOnSetEOF(const BufHost &host, FileSpec *spec, VMDWord newEOF) {
  FMBufBlock *block = bufBlockOf(spec);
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

bool bufWriteCheck(const BufHost &host, FileSpec *spec, VMWord count, VMError *status) {
  FMBufBlock *block = bufBlockOf(spec);
  if (!block) return false;
  invalidateReads(block);
  if (takesWrite(spec, block, count)) return true;
  // The write goes straight to the file system, after the pending run.
  const VMError flushed = flushWrite(host, spec, block);
  block->runEOFKnown = 0;
  if (flushed) *status = flushed;
  return false;
}

VMError bufWrite(const BufHost &host, FileSpec *spec, VMDWord pos, VMWord count, const void *src) {
  FMBufBlock *block = bufBlockOf(spec);
  if (!block || !takesWrite(spec, block, count)) {
    // Not a write for the buffer (bufWriteCheck would have said so):
    // after the pending run, straight to the file system.
    VMError status = VME_OK;
    bufWriteCheck(host, spec, count, &status);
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

bool bufReadCheck(const BufHost &host, FileSpec *spec, VMWord count, VMError *status) {
  FMBufBlock *block = bufBlockOf(spec);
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

VMError bufRead(const BufHost &host, FileSpec *spec, VMDWord pos, VMWord count, void *dst) {
  FMBufBlock *block = bufBlockOf(spec);
  if (!block || !takesRead(spec, block, count))
    return VME_NOPROC;  // not a read for the buffers: the read core reads directly
  return readBuffered(host, spec, block, pos, count, dst);
}

bool bufHit(FileSpec *spec, VMDWord pos, VMWord count, void *dst) {
  return hit(spec, pos, count, dst);
}

void bufLengthKnown(FileSpec *spec) {
  if (FMBufBlock *block = bufBlockOf(spec)) {
    block->seqKnown = 1;
    block->seqFlags = spec->flags;
  }
}

bool bufSeqHit(FileSpec *spec, VMWord count, void *dst) {
  const FMBufBlock *block = bufBlockOf(spec);
  return block && block->seqKnown && block->seqFlags == spec->flags &&
         hit(spec, spec->curPos, count, dst);
}

bool bufServeRead(const BufHost &host, FileSpec *spec, VMDWord pos, VMWord count, void *dst,
                  VMError *status) {
  FMBufBlock *block = bufBlockOf(spec);
  if (!block) return false;
  // The common case first: a read that one buffer holds whole.
  if (hit(spec, pos, count, dst)) {
    *status = VME_OK;
    return true;
  }
  if (block->dirty) {
    // Every read sees what was written: the run goes out first, and a
    // failed write-out is the read's result.
    if (const VMError flushed = flushWrite(host, spec, block)) {
      *status = flushed;
      return true;
    }
  }
  if (!takesRead(spec, block, count)) return false;
  const VMError read = readBuffered(host, spec, block, pos, count, dst);
  if (read != VME_OK && read != VME_EOF) return false;  // read directly
  *status = read;
  return true;
}

VMError bufRequestBuffering(const BufHost &host, FileSpec *spec, const FMBufReqParms *req) {
  if (!spec) return VME_NOSPEC;
  VMError status = VME_OK;
  FMBufBlock *block = bufBlockOf(spec);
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

}  // namespace qelvm::fm
