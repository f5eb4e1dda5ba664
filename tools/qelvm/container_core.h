// The pack container of `qelvm pack` / `qelvm unpack`: a file compressed
// strip by strip, each strip one self-contained LZW stream of the library.
// Platform-free: plain bytes in, plain records out.
//
// Layout (all numbers little-endian, unsigned):
//
//   offset  size  field
//        0     4  magic "QLZS"
//        4     2  version, 1
//        6     2  reserved, 0
//        8     4  strip size S: plain bytes per strip, 1..23309
//       12     4  strip count N = ceil(L / S) (0 when L is 0)
//       16     4  plain length L of the whole file
//       20  12*N  strip table, per strip:
//                   u32 plain length  (S, the last one L - (N-1)*S)
//                   u32 packed length (bytes of its stream, 3..65534)
//                   u32 CRC-32 of the strip's plain bytes (IEEE 802.3)
//  20+12*N        the N streams, in strip order, each exactly its packed
//                 length; the file ends with the last one.
//
// Divisions: 1. constants and records  2. encoding  3. decoding with
// validation  4. CRC-32.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qelvm::tool {

// --- 1. Constants and records ---------------------------------------------
inline constexpr std::uint8_t kPackMagic[4] = {'Q', 'L', 'Z', 'S'};
inline constexpr std::uint16_t kPackVersion = 1;
inline constexpr std::size_t kPackHeaderBytes = 20;
inline constexpr std::size_t kPackEntryBytes = 12;
// The largest strip the compressor accepts, and the default strip size.
inline constexpr std::uint32_t kMaxStrip = 23309;
// The shortest stream (clear and end codes) and the longest one the
// decompressor reads (its byte count is taken modulo 65536, kept even).
inline constexpr std::uint32_t kMinPacked = 3;
inline constexpr std::uint32_t kMaxPacked = 65534;

struct PackHeader {
  std::uint32_t stripSize = 0;
  std::uint32_t stripCount = 0;
  std::uint32_t plainLength = 0;
};

struct StripEntry {
  std::uint32_t plain = 0;
  std::uint32_t packed = 0;
  std::uint32_t crc = 0;
};

// Why a container is refused; None for a sound one.
enum class PackFault {
  None,
  Truncated,     // shorter than its header and table say
  Magic,         // not a pack container
  Version,       // a version or reserved field this reader does not know
  StripSize,     // strip size 0 or above kMaxStrip
  StripCount,    // strip count does not match length and strip size
  PlainLength,   // a strip's plain length is not what its place requires
  PackedLength,  // a strip's packed length is outside 3..65534
  Trailing,      // bytes after the last stream
};

// A sentence for the message of `unpack`.
const char *describePackFault(PackFault fault);

// Strip count for a file of `length` bytes in strips of `stripSize`.
std::uint32_t stripCountFor(std::uint32_t length, std::uint32_t stripSize);

// --- 2. Encoding ------------------------------------------------------------
void encodeHeader(const PackHeader &header, std::uint8_t out[kPackHeaderBytes]);
void encodeEntry(const StripEntry &entry, std::uint8_t out[kPackEntryBytes]);

// --- 3. Decoding with validation ----------------------------------------------
// Reads the header from `bytes` (`size` of them available) of a container
// file `fileSize` bytes long; checks everything the header alone decides,
// including that the file holds the whole strip table.
PackFault decodeHeader(const std::uint8_t *bytes, std::size_t size, std::uint64_t fileSize,
                       PackHeader *out);

// Reads and checks the strip table (header.stripCount entries at `table`),
// and that the streams fill the file exactly.  `out` has room for
// header.stripCount entries; on a fault its contents are unspecified.
PackFault decodeTable(const PackHeader &header, const std::uint8_t *table, std::uint64_t fileSize,
                      StripEntry *out);

// Offset of the first stream.
inline std::uint64_t streamsOffset(const PackHeader &header) {
  return kPackHeaderBytes + std::uint64_t{kPackEntryBytes} * header.stripCount;
}

// --- 4. CRC-32 --------------------------------------------------------------
// Continues `crc` (0 to start) over `size` bytes.
std::uint32_t crc32(std::uint32_t crc, const void *data, std::size_t size);

}  // namespace qelvm::tool
