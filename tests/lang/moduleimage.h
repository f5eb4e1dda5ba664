// Language modules made byte by byte, for tests that hand the library a
// module lying in one way or another.  Platform-free: the same string-table
// bytes serve the core's tests.
//
// A module is a resource-only PE32 image whose resources are exactly the
// bytes a test gives, each with the size its data entry states (which may
// differ from the bytes).  The resources lie in the order given; the last
// one ends the file, and the file ends at a page boundary, so that a read
// past the last resource leaves the module's mapping at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace qelvm::test {

struct RawResource {
  unsigned type;  // 6 a string-table block, 10 raw data
  unsigned id;    // the block number (entry id / 16 + 1), or the identifier
  std::string bytes;
  std::uint32_t statedSize = kExact;                   // what the data entry says
  static constexpr std::uint32_t kExact = 0xFFFFFFFF;  // the bytes' own size
};

// Little-endian 16-bit words, as a string table stores counts and units.
inline std::string words(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
  }
  return out;
}

// One entry of a string-table block: its count, then its text (ASCII here,
// one unit per character).
inline std::string counted(const std::string &text) {
  std::string out = words({static_cast<unsigned>(text.size())});
  for (char c : text) out += words({static_cast<unsigned char>(c)});
  return out;
}

// Units of text without a count: what a lying count is followed by.
inline std::string units(const std::string &text) { return counted(text).substr(2); }

// n empty entries (counts of 0).
inline std::string emptyEntries(int n) {
  return std::string(2 * static_cast<std::size_t>(n), '\0');
}

inline std::string moduleImage(const std::vector<RawResource> &resources) {
  auto put16 = [](std::string &b, std::size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
  };
  auto put32 = [&](std::string &b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
  };
  const std::uint32_t kRawStart = 0x200, kRva = 0x1000, kPage = 0x1000;

  // The resource directory: root, one directory per type, one per name
  // (one language, neutral), then the data entries.  Entries by identifier
  // are looked up by binary search, so both levels are sorted.
  std::vector<unsigned> types;
  for (const RawResource &r : resources)
    if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
  std::sort(types.begin(), types.end());
  std::vector<std::vector<std::size_t>> byType(types.size());
  for (std::size_t i = 0; i < resources.size(); ++i) {
    std::size_t t = std::find(types.begin(), types.end(), resources[i].type) - types.begin();
    byType[t].push_back(i);
  }
  for (auto &list : byType)
    std::sort(list.begin(), list.end(),
              [&](std::size_t a, std::size_t b) { return resources[a].id < resources[b].id; });

  // Offsets in the section: the directories of each level, then the data
  // entries, then the resources' bytes.
  std::size_t nameLevel = 16 + 8 * types.size();
  std::size_t langLevel = nameLevel;
  for (auto &list : byType) langLevel += 16 + 8 * list.size();
  std::size_t dataLevel = langLevel + resources.size() * (16 + 8);
  std::size_t dataStart = dataLevel + resources.size() * 16;

  // The resources' bytes: 4-aligned, the last one moved up so that it ends
  // the file at a page boundary.
  std::vector<std::size_t> at(resources.size());
  std::size_t end = (dataStart + 3) & ~std::size_t{3};
  for (std::size_t i = 0; i < resources.size(); ++i) {
    if (i + 1 == resources.size()) {
      std::size_t fileEnd = kRawStart + end + resources[i].bytes.size();
      fileEnd = (fileEnd + kPage - 1) / kPage * kPage;
      end = fileEnd - kRawStart - resources[i].bytes.size();
    }
    at[i] = end;
    end = (end + resources[i].bytes.size() + 3) & ~std::size_t{3};
  }
  std::size_t rawSize = resources.empty() ? dataStart : at.back() + resources.back().bytes.size();

  std::string section(rawSize, '\0');
  put16(section, 14, static_cast<unsigned>(types.size()));  // root: id entries
  std::size_t nameAt = nameLevel, langAt = langLevel, dataAt = dataLevel;
  for (std::size_t t = 0; t < types.size(); ++t) {
    put32(section, 16 + 8 * t, types[t]);
    put32(section, 16 + 8 * t + 4, 0x80000000u | static_cast<std::uint32_t>(nameAt));
    put16(section, nameAt + 14, static_cast<unsigned>(byType[t].size()));
    for (std::size_t k = 0; k < byType[t].size(); ++k) {
      const RawResource &r = resources[byType[t][k]];
      put32(section, nameAt + 16 + 8 * k, r.id);
      put32(section, nameAt + 16 + 8 * k + 4, 0x80000000u | static_cast<std::uint32_t>(langAt));
      put16(section, langAt + 14, 1);
      put32(section, langAt + 16, 0);  // language neutral
      put32(section, langAt + 20, static_cast<std::uint32_t>(dataAt));
      put32(section, dataAt, kRva + static_cast<std::uint32_t>(at[byType[t][k]]));
      put32(section, dataAt + 4,
            r.statedSize == RawResource::kExact ? static_cast<std::uint32_t>(r.bytes.size())
                                                : r.statedSize);
      langAt += 24;
      dataAt += 16;
    }
    nameAt += 16 + 8 * byType[t].size();
  }
  for (std::size_t i = 0; i < resources.size(); ++i)
    section.replace(at[i], resources[i].bytes.size(), resources[i].bytes);

  // Headers: DOS stub, "PE", file header, the PE32 optional header, one
  // section (.rsrc) whose raw data follow the headers.
  std::string image(kRawStart, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  put32(image, 0x3C, 0x40);
  image.replace(0x40, 4, std::string("PE\0\0", 4));
  std::size_t fh = 0x44;
  put16(image, fh, 0x14C);        // i386
  put16(image, fh + 2, 1);        // one section
  put16(image, fh + 16, 0xE0);    // optional header size
  put16(image, fh + 18, 0x2102);  // executable image, 32-bit, DLL
  std::size_t oh = fh + 20;
  std::uint32_t imageSize =
      kRva + static_cast<std::uint32_t>((rawSize + kPage - 1) / kPage * kPage);
  put16(image, oh, 0x10B);            // PE32
  put32(image, oh + 28, 0x10000000);  // image base
  put32(image, oh + 32, kPage);       // section alignment
  put32(image, oh + 36, kRawStart);   // file alignment
  put16(image, oh + 40, 4);           // operating system 4.0
  put16(image, oh + 48, 4);           // subsystem 4.0
  put32(image, oh + 56, imageSize);
  put32(image, oh + 60, kRawStart);     // size of headers
  put16(image, oh + 68, 2);             // GUI subsystem
  put32(image, oh + 92, 16);            // data directories
  put32(image, oh + 96 + 2 * 8, kRva);  // the resource directory
  put32(image, oh + 96 + 2 * 8 + 4, static_cast<std::uint32_t>(dataStart));
  std::size_t sh = oh + 0xE0;
  image.replace(sh, 5, ".rsrc");
  put32(image, sh + 8, static_cast<std::uint32_t>(rawSize));  // virtual size
  put32(image, sh + 12, kRva);
  put32(image, sh + 16, static_cast<std::uint32_t>(rawSize));  // raw size
  put32(image, sh + 20, kRawStart);
  put32(image, sh + 36, 0x40000040);  // initialised data, readable
  return image + section;
}

}  // namespace qelvm::test
