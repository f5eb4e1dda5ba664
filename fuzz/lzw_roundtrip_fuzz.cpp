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

  static std::vector<DictNode> cmDict(kDictNodes);
  std::vector<std::uint16_t> codes(e);
  std::uint32_t count = 0;
  if (makeCodes(cmDict.data(), data, n, codes.data(), e, &count) != 0) std::abort();
  std::vector<std::uint8_t> stream(e + 2);
  std::uint32_t length = 0;
  if (packCodes(codes.data(), count, stream.data(), e + 2, &length) != 0) std::abort();
  if (length > estimate(n) + 2 || (length & 1 && stream[length] != 0)) std::abort();

  // The chunk in a block of exactly its length.
  std::vector<std::uint8_t> chunk(stream.begin(), stream.begin() + length);
  std::vector<DeEntry> deDict(kDeEntries);
  initDictionary(deDict.data());
  std::vector<std::uint16_t> deCodes(length + 1);
  std::vector<std::uint8_t> out(n);
  if (unpackCodes(chunk.data(), length, length, deCodes.data(), length + 1, &count) != 0 ||
      expandCodes(deDict.data(), deCodes.data(), count, out.data(), n) != 0 ||
      (n && std::memcmp(out.data(), data, n) != 0))
    std::abort();

  // Room a little short of the strip, in a block of exactly that size: the
  // expansion must fail without writing past it.  (What the room holds
  // after the failure is not checked: a copy may have spilled a few bytes
  // past the last whole string.)
  if (n > 0) {
    const std::uint32_t shortRoom = n - 1 - (n > 1 ? data[0] % (n < 64 ? n : 64) : 0);
    std::memcpy(chunk.data(), stream.data(), length);
    std::vector<std::uint8_t> cut(shortRoom);
    if (unpackCodes(chunk.data(), length, length, deCodes.data(), length + 1, &count) != 0 ||
        expandCodes(deDict.data(), deCodes.data(), count, cut.data(), shortRoom) != VME_LZWDATA)
      std::abort();
  }
  return 0;
}
