// The codec against libtiff's LZW (TIFF compression 5), both ways, on real
// files: libtiff's encoded strips expand with our decompressor to libtiff's
// plain bytes, and our streams written as raw strips of a TIFF decode with
// libtiff to the original bytes.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lzw_test_util.h"

namespace {

using namespace lzwtest;
namespace fs = std::filesystem;

Bytes readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The pixels of a binary PGM (P5, 8-bit).
Bytes pgmPixels(const fs::path &path) {
  Bytes file = readFile(path);
  std::size_t pos = 0;
  for (int fields = 0; fields < 4 && pos < file.size(); ++pos) {
    if (file[pos] == ' ' || file[pos] == '\n') ++fields;
  }
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(pos), file.end());
}

struct Source {
  std::string name;
  Bytes data;
};

std::vector<Source> realFiles() {
  return {
      {"text", readFile("/usr/share/common-licenses/GPL-3")},
      {"gray image", pgmPixels(QELVM_FIXTURES "/lzw/board-gray.pgm")},
      {"machine code", readFile("/proc/self/exe")},
  };
}

class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/qelvm-tiff-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  ~Scratch() { fs::remove_all(dir_); }
  std::string file(const char *name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

// A TIFF of 8-bit gray rows of `rowBytes`, one row per strip, LZW.
TIFF *openStrips(const std::string &path, std::uint32_t rowBytes, std::uint32_t rows) {
  TIFF *tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, rowBytes);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  return tif;
}

const std::uint32_t kStripSizes[] = {23309, 1, 2, 3, 255, 3839, 4099, 9999, 16383};
constexpr std::uint32_t kMaxStripsPerSize = 6;

TEST(TiffInterop, LibtiffStripsExpandWithOurDecompressor) {
  TIFFSetWarningHandler(nullptr);
  Scratch scratch;
  for (const Source &src : realFiles()) {
    ASSERT_GT(src.data.size(), 23309u) << src.name;
    for (std::uint32_t n : kStripSizes) {
      const std::uint32_t rows =
          std::min<std::uint32_t>(static_cast<std::uint32_t>(src.data.size() / n), kMaxStripsPerSize);
      const std::string path = scratch.file("libtiff.tif");
      TIFF *out = openStrips(path, n, rows);
      for (std::uint32_t s = 0; s < rows; ++s)
        ASSERT_GE(TIFFWriteEncodedStrip(out, s, const_cast<std::uint8_t *>(&src.data[s * n]), n), 0);
      TIFFClose(out);

      TIFF *in = TIFFOpen(path.c_str(), "r");
      ASSERT_NE(in, nullptr);
      for (std::uint32_t s = 0; s < rows; ++s) {
        Bytes raw(static_cast<std::size_t>(TIFFRawStripSize(in, s)));
        ASSERT_EQ(TIFFReadRawStrip(in, s, raw.data(), static_cast<tmsize_t>(raw.size())),
                  static_cast<tmsize_t>(raw.size()));
        const std::uint32_t chunkBytes = static_cast<std::uint32_t>(raw.size());
        Expanded e = expand(raw, n, chunkBytes);
        ASSERT_EQ(e.status, 0) << src.name << " strip " << s << " of " << n;
        ASSERT_TRUE(std::equal(e.out.begin(), e.out.end(), src.data.begin() + s * n))
            << src.name << " strip " << s << " of " << n;
      }
      TIFFClose(in);
    }
  }
}

TEST(TiffInterop, OurStreamsDecodeWithLibtiff) {
  TIFFSetWarningHandler(nullptr);
  Scratch scratch;
  for (const Source &src : realFiles()) {
    for (std::uint32_t n : kStripSizes) {
      const std::uint32_t rows =
          std::min<std::uint32_t>(static_cast<std::uint32_t>(src.data.size() / n), kMaxStripsPerSize);
      const std::string path = scratch.file("ours.tif");
      TIFF *out = openStrips(path, n, rows);
      for (std::uint32_t s = 0; s < rows; ++s) {
        Compressed c = compress(Bytes(src.data.begin() + s * n, src.data.begin() + (s + 1) * n));
        ASSERT_EQ(c.status, 0);
        ASSERT_EQ(TIFFWriteRawStrip(out, s, c.stream.data(), c.length), c.length);
      }
      TIFFClose(out);

      TIFF *in = TIFFOpen(path.c_str(), "r");
      ASSERT_NE(in, nullptr);
      Bytes plain(n);
      for (std::uint32_t s = 0; s < rows; ++s) {
        std::fill(plain.begin(), plain.end(), 0xa5);
        ASSERT_EQ(TIFFReadEncodedStrip(in, s, plain.data(), n), static_cast<tmsize_t>(n))
            << src.name << " strip " << s << " of " << n;
        ASSERT_TRUE(std::equal(plain.begin(), plain.end(), src.data.begin() + s * n))
            << src.name << " strip " << s << " of " << n;
      }
      TIFFClose(in);
    }
  }
}

}  // namespace
