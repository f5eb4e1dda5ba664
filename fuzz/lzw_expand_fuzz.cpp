// Fuzz target: the decompressor on any bytes, any chunk length, any
// capacity and any code room.  The chunk, codes and output lie in heap
// blocks of exactly their size, so any read or write past them is caught.
//
// Input: 4 bytes capacity (low 20 bits, or low 12 bits with mode bit 2, so
// that it often ends inside the expansion), 2 bytes code room (0: the
// chunk's length + 1), 1 byte of chunk-length mode, then the chunk.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lzw/expand_core.h"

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
  std::vector<std::uint16_t> codes(room);
  std::vector<std::uint8_t> out(capacity);

  std::uint32_t count = 0;
  VMError status = unpackCodes(chunk.data(), chunkBytes, static_cast<std::uint32_t>(chunk.size()),
                               codes.data(), room, &count);
  if (status == 0) {
    if (count == 0 || count > room || codes[count - 1] != 257) std::abort();
    status = expandCodes(dict.data(), codes.data(), count, out.data(), capacity);
  }
  if (status != 0 && status != VME_LZWDATA && status != VME_LZWHEADER) std::abort();
  return 0;
}
