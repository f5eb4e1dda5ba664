// Fuzz target: the decompressor on any bytes, any chunk length, any
// capacity and any code room.  The chunk, codes and output lie in heap
// blocks of exactly their size, so any read or write past them is caught.
// The expansion must give the status and the output bytes of a second,
// plain decoder (the tests' reference, reference_decoder.h), every byte of
// the output block alike, and the list reader (the checks that need no
// dictionary) must agree with it on every chunk it refuses.
//
// Input: 4 bytes capacity (low 20 bits, or low 12 bits with mode bit 2, so
// that it often ends inside the expansion), 2 bytes code room (0: the
// chunk's length + 1), 1 byte of chunk-length mode, then the chunk.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lzw/expand_core.h"
#include "reference_decoder.h"

using namespace qelvm::lzw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 7 || size > 70000) return -1;
  std::uint32_t capacity;
  std::uint16_t codeRoom;
  std::memcpy(&capacity, data, 4);
  std::memcpy(&codeRoom, data + 4, 2);
  const std::uint8_t mode = data[6];
  capacity &= (mode & 4) ? 0xFFF : 0xFFFFF;
  const std::size_t length = size - 7;

  std::vector<std::uint8_t> chunk(data + 7, data + size);
  // Mostly the true length; sometimes one past the block or wrapped in 16 bits.
  std::uint32_t chunkBytes = static_cast<std::uint32_t>(length);
  if ((mode & 3) == 1) chunkBytes += 1;
  if ((mode & 3) == 2) chunkBytes += 0x10000;

  std::vector<DeEntry> dict(kDeEntries);
  initDictionary(dict.data());
  const std::uint32_t room = codeRoom ? codeRoom : static_cast<std::uint32_t>(length) + 1;
  std::vector<std::uint8_t> out(capacity, 0xa5);

  // The one-pass expansion against the reference on the chunk's bytes as
  // they came, and the list reader on a second copy: every chunk the list
  // reader refuses, the expansion refuses too; a chunk it accepts expands
  // or fails with VME_LZWDATA.
  std::vector<std::uint8_t> copy = chunk;
  std::uint32_t n = 0, swapped = 0;
  VMError status =
      swapChunk(chunk.data(), chunkBytes, static_cast<std::uint32_t>(chunk.size()), &n, &swapped);
  if (status == VME_OK) {
    status = expandChunk(dict.data(), chunk.data(), n, swapped, room, out.data(), capacity);
    std::vector<std::uint8_t> expected(capacity, 0xa5);
    if (lzwtest::referenceExpand(data + 7, n, room, expected.data(), capacity) != status ||
        out != expected)
      std::abort();
  }
  std::vector<std::uint16_t> codes(room);
  std::uint32_t count = 0;
  const VMError listed = unpackCodes(
      copy.data(), chunkBytes, static_cast<std::uint32_t>(copy.size()), codes.data(), room, &count);
  if (copy != chunk) std::abort();  // both left the block swapped alike
  if (listed != VME_OK && status != listed) std::abort();
  if (listed == VME_OK && (count == 0 || count > room || codes[count - 1] != 257)) std::abort();
  if (status != VME_OK && status != VME_LZWDATA && status != VME_LZWHEADER) std::abort();
  return 0;
}
