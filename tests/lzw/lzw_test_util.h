// The codec's cores wrapped over vectors, for the core tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "lzw/compress_core.h"
#include "lzw/expand_core.h"
#include "samples.h"

namespace lzwtest {

// The compressor core on a strip: its stream as the exports make it, and
// its codes as a list.
struct Compressed {
  VMError status = VME_FAILED;
  Codes codes;
  Bytes stream;  // the stream plus the 0 byte after an odd one
  std::uint32_t length = 0;
};

inline Compressed compress(const Bytes &strip) {
  using namespace qelvm::lzw;
  Compressed r;
  const std::uint32_t n = static_cast<std::uint32_t>(strip.size());
  const std::uint32_t e = static_cast<std::uint32_t>(estimate(n));
  std::vector<DictSlot> dict(kDictSlots, 0xa5a5a5a5);
  r.codes.assign(e, 0xa5a5);
  std::uint32_t count = 0;
  r.status = makeCodes(dict.data(), strip.data(), n, r.codes.data(), e, &count);
  if (r.status) return r;
  r.codes.resize(count);
  r.stream.assign(e + 2, 0xa5);
  std::fill(dict.begin(), dict.end(), 0xa5a5a5a5);
  r.status = compressStrip(dict.data(), strip.data(), n, r.stream.data(), e + 2, &r.length);
  if (r.status == VME_OK) r.stream.resize(r.length + (r.length & 1));
  return r;
}

// The decompressor core on a copy of chunk, as the exports run it, in a
// block of exactly chunk.size() bytes unless room says more.
struct Expanded {
  VMError status = VME_FAILED;
  Bytes out;    // capacity bytes, 0xa5 where nothing was written
  Bytes block;  // the chunk block afterwards
};

inline Expanded expand(const Bytes &chunk, std::uint32_t capacity, std::uint32_t chunkBytes,
                       std::uint32_t codeRoom = 0, std::size_t room = 0) {
  using namespace qelvm::lzw;
  Expanded r;
  r.block = chunk;
  if (room > r.block.size()) r.block.resize(room, 0);
  std::vector<DeEntry> dict(kDeEntries);
  initDictionary(dict.data());  // as LzwDeOpen leaves it
  if (codeRoom == 0) codeRoom = static_cast<std::uint32_t>(chunk.size()) + 1;
  r.out.assign(capacity, 0xa5);
  std::uint32_t length = 0, swapped = 0;
  r.status = swapChunk(r.block.data(), chunkBytes, static_cast<std::uint32_t>(r.block.size()),
                       &length, &swapped);
  if (r.status == VME_OK)
    r.status =
        expandChunk(dict.data(), r.block.data(), length, swapped, codeRoom, r.out.data(), capacity);
  return r;
}

inline Expanded expand(const Bytes &chunk, std::uint32_t capacity) {
  return expand(chunk, capacity, static_cast<std::uint32_t>(chunk.size()));
}

}  // namespace lzwtest
