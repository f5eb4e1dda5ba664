// The pack container: encoding, validating decoding, CRC-32.  See
// container_core.h for the layout.
#include "container_core.h"

#include <cstring>

namespace qelvm::tool {

namespace {

// The low byte goes first whatever the machine's own byte order: 0x1234 is stored as 34 12.
void put16(std::uint8_t *p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t *p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t get16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of 0x80 or
// more would be shifted into the sign bit.
std::uint32_t get32(const std::uint8_t *p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

}  // namespace

const char *describePackFault(PackFault fault) {
  // Every enumerator returns from the switch, so the line after it serves only a value outside the
  // enumeration.
  switch (fault) {
    case PackFault::None: return "sound";
    case PackFault::Truncated: return "the container is cut short";
    case PackFault::Magic: return "not a pack container";
    case PackFault::Version: return "unknown container version";
    case PackFault::StripSize: return "impossible strip size";
    case PackFault::StripCount: return "strip count does not match the length";
    case PackFault::PlainLength: return "a strip has the wrong plain length";
    case PackFault::PackedLength: return "a strip has an impossible packed length";
    case PackFault::Trailing: return "bytes follow the last strip";
  }
  return "damaged";
}

// Rounds up without adding to length first, which could wrap for a file near 4 GiB: 50000 / 23309
// is 2 with a remainder, so 3. The strip size must not be 0.
std::uint32_t stripCountFor(std::uint32_t length, std::uint32_t stripSize) {
  return length / stripSize + (length % stripSize != 0);
}

// --- Encoding ----------------------------------------------------------------

void encodeHeader(const PackHeader &header, std::uint8_t out[kPackHeaderBytes]) {
  std::memcpy(out, kPackMagic, 4);
  put16(out + 4, kPackVersion);
  put16(out + 6, 0);
  put32(out + 8, header.stripSize);
  put32(out + 12, header.stripCount);
  put32(out + 16, header.plainLength);
}

void encodeEntry(const StripEntry &entry, std::uint8_t out[kPackEntryBytes]) {
  put32(out, entry.plain);
  put32(out + 4, entry.packed);
  put32(out + 8, entry.crc);
}

// --- Decoding ------------------------------------------------------------------

PackFault decodeHeader(const std::uint8_t *bytes, std::size_t size, std::uint64_t fileSize,
                       PackHeader *out) {
  // The two sizes differ: size is what the caller has in memory, fileSize what the container
  // occupies on disk. Both must cover the header before any field is read.
  if (size < kPackHeaderBytes || fileSize < kPackHeaderBytes) return PackFault::Truncated;
  if (std::memcmp(bytes, kPackMagic, 4) != 0) return PackFault::Magic;
  // A reserved field other than 0 is reported as an unknown version too.
  if (get16(bytes + 4) != kPackVersion || get16(bytes + 6) != 0) return PackFault::Version;
  PackHeader h;
  h.stripSize = get32(bytes + 8);
  h.stripCount = get32(bytes + 12);
  h.plainLength = get32(bytes + 16);
  // This test has to stand before the next one, because stripCountFor divides by the strip size.
  if (h.stripSize == 0 || h.stripSize > kMaxStrip) return PackFault::StripSize;
  if (h.stripCount != stripCountFor(h.plainLength, h.stripSize)) return PackFault::StripCount;
  // Each strip needs its entry and at least the shortest stream.
  if (streamsOffset(h) + std::uint64_t{kMinPacked} * h.stripCount > fileSize)
    return PackFault::Truncated;
  *out = h;
  // The caller's record is filled only on this path; after a fault it keeps its former contents.
  return PackFault::None;
}

PackFault decodeTable(const PackHeader &header, const std::uint8_t *table, std::uint64_t fileSize,
                      StripEntry *out) {
  // A 64-bit sum, since the packed lengths come from the file and could together wrap 32 bits and
  // seem to fit.
  std::uint64_t end = streamsOffset(header);
  for (std::uint32_t i = 0; i < header.stripCount; ++i) {
    const std::uint8_t *p = table + std::uint64_t{kPackEntryBytes} * i;
    StripEntry e{get32(p), get32(p + 4), get32(p + 8)};
    // All strips but the last must be full. For 50000 bytes in 3 strips of 23309, the last must
    // hold 50000 - 2 * 23309 = 3382; decodeHeader's check of the count keeps this subtraction from
    // wrapping.
    std::uint32_t want = i + 1 < header.stripCount
                             ? header.stripSize
                             : header.plainLength - (header.stripCount - 1) * header.stripSize;
    if (e.plain != want) return PackFault::PlainLength;
    if (e.packed < kMinPacked || e.packed > kMaxPacked) return PackFault::PackedLength;
    end += e.packed;
    if (end > fileSize) return PackFault::Truncated;
    out[i] = e;
  }
  // The loop has ruled out an end beyond the file, so a difference here means surplus bytes. With
  // no strips the file must end right after the header.
  return end == fileSize ? PackFault::None : PackFault::Trailing;
}

// --- CRC-32 (reflected, polynomial 0xEDB88320) ---------------------------------

std::uint32_t crc32(std::uint32_t crc, const void *data, std::size_t size) {
  static std::uint32_t table[256];
  static bool ready = false;
  // The table is computed on the first call and kept for later ones.
  if (!ready) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  const std::uint8_t *p = static_cast<const std::uint8_t *>(data);
  // Inverting on entry and again on return lets calls be chained: passing the result for A as crc
  // with the data of B gives the checksum of A followed by B. Zero bytes return crc unchanged.
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace qelvm::tool
