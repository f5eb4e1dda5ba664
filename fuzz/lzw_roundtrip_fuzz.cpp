// Fuzz target: any strip up to the largest a state accepts compresses into
// a stream within its estimate that expands back to the strip exactly.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lzw/compress_core.h"
#include "lzw/expand_core.h"

using namespace qelvm::lzw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > kMaxStrip) return -1;
  const std::uint32_t n = static_cast<std::uint32_t>(size);
  const std::uint32_t e = static_cast<std::uint32_t>(estimate(kMaxStrip));

  static std::vector<DictSlot> cmDict(kDictSlots);
  std::vector<std::uint8_t> stream(e + 2);
  std::uint32_t length = 0;
  if (compressStrip(cmDict.data(), data, n, stream.data(), e + 2, &length) != VME_OK) std::abort();
  if (length > estimate(n) + 2 || (length & 1 && stream[length] != 0)) std::abort();

  // The same stream from the list of codes.
  std::vector<std::uint16_t> codes(e);
  std::uint32_t count = 0;
  std::vector<std::uint8_t> packed(e + 2);
  std::uint32_t packedLength = 0;
  if (makeCodes(cmDict.data(), data, n, codes.data(), e, &count) != VME_OK ||
      packCodes(codes.data(), count, packed.data(), e + 2, &packedLength) != VME_OK ||
      packedLength != length || std::memcmp(packed.data(), stream.data(), length + (length & 1)))
    std::abort();

  // The chunk in a block of exactly its length.
  std::vector<std::uint8_t> chunk(stream.begin(), stream.begin() + length);
  std::vector<DeEntry> deDict(kDeEntries);
  initDictionary(deDict.data());
  std::vector<std::uint8_t> out(n);
  std::uint32_t bytes = 0, swapped = 0;
  if (swapChunk(chunk.data(), length, length, &bytes, &swapped) != VME_OK ||
      expandChunk(deDict.data(), chunk.data(), bytes, swapped, length + 1, out.data(), n) !=
          VME_OK ||
      (n && std::memcmp(out.data(), data, n) != 0))
    std::abort();

  // Room a little short of the strip, in a block of exactly that size: the
  // expansion must fail without writing past it, leaving only the strip's
  // own bytes.
  if (n > 0) {
    const std::uint32_t shortRoom = n - 1 - (n > 1 ? data[0] % (n < 64 ? n : 64) : 0);
    std::memcpy(chunk.data(), stream.data(), length);
    std::vector<std::uint8_t> cut(shortRoom, 0xa5);
    if (swapChunk(chunk.data(), length, length, &bytes, &swapped) != VME_OK ||
        expandChunk(deDict.data(), chunk.data(), bytes, swapped, length + 1, cut.data(),
                    shortRoom) != VME_LZWDATA)
      std::abort();
    for (std::uint32_t i = 0; i < shortRoom; ++i)
      if (cut[i] != 0xa5 && cut[i] != data[i]) std::abort();
  }
  return 0;
}
