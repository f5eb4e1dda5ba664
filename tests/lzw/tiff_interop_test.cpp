// The codec against libtiff's LZW (TIFF compression 5), both ways, on real
// files: libtiff's encoded strips expand with our decompressor to libtiff's
// plain bytes, and our streams written as raw strips of a TIFF decode with
// libtiff to the original bytes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <tiffio.h>

#include <gtest/gtest.h>

#include "lzw_test_util.h"
#include "reference_compressor.h"

namespace {

using namespace lzwtest;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty Bytes, not an error; the size assertion in
// LibtiffStripsExpandWithOurDecompressor is what turns a missing input into a failure there.
Bytes readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The pixels of a binary PGM (P5, 8-bit).
Bytes pgmPixels(const fs::path &path) {
  Bytes file = readFile(path);
  std::size_t pos = 0;
  // Each space or newline ends one header field (magic, width, height, maximum), so the header
  // must use single separators and hold no comment line. The loop's ++pos still runs after the
  // fourth separator, which leaves pos on the first pixel: for "P5\n4 2\n255\n" the separators are
  // at 2, 4, 6 and 10, and pos ends at 11.
  for (int fields = 0; fields < 4 && pos < file.size(); ++pos) {
    if (file[pos] == ' ' || file[pos] == '\n') ++fields;
  }
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(pos), file.end());
}

struct Source {
  std::string name;
  Bytes data;
};

// The machine code is the running test program itself, read through Linux's /proc, so its bytes
// change with each build.
std::vector<Source> realFiles() {
  return {
      {"text", readFile(QELVM_FIXTURES "/text/weir-mill.txt")},
      {"gray image", pgmPixels(QELVM_FIXTURES "/lzw/board-gray.pgm")},
      {"machine code", readFile("/proc/self/exe")},
  };
}

class Scratch {
 public:
  Scratch() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/qelvm-tiff-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  // Runs on a failed ASSERT too, since that returns from the test body.
  ~Scratch() { fs::remove_all(dir_); }
  std::string file(const char *name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

// A TIFF of 8-bit gray rows of `rowBytes`, one row per strip, LZW.
TIFF *openStrips(const std::string &path, std::uint32_t rowBytes, std::uint32_t rows) {
  // The tags must be set before the first strip is written. With one 8-bit sample per pixel the
  // width equals the bytes in a row, and with one row per strip the strip number equals the row
  // number. The caller closes the handle.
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
    // 23309 is the largest entry of kStripSizes, so this gives at least one whole strip for each
    // size.
    ASSERT_GT(src.data.size(), 23309u) << src.name;
    for (std::uint32_t n : kStripSizes) {
      // Whole strips only, the tail is left out: a source of 50,000 bytes gives 2 rows of 23309, 5
      // of 9999, and the cap of 6 for 1.
      const std::uint32_t rows = std::min<std::uint32_t>(
          static_cast<std::uint32_t>(src.data.size() / n), kMaxStripsPerSize);
      const std::string path = scratch.file("libtiff.tif");
      TIFF *out = openStrips(path, n, rows);
      for (std::uint32_t s = 0; s < rows; ++s)
        ASSERT_GE(TIFFWriteEncodedStrip(out, s, const_cast<std::uint8_t *>(&src.data[s * n]), n),
                  0);
      // Closing writes out the TIFF directory, without which the file could not be opened for
      // reading below.
      TIFFClose(out);

      TIFF *in = TIFFOpen(path.c_str(), "r");
      ASSERT_NE(in, nullptr);
      for (std::uint32_t s = 0; s < rows; ++s) {
        // The raw calls hand over the strip as stored, still compressed, so libtiff's own decoder
        // takes no part here.
        Bytes raw(static_cast<std::size_t>(TIFFRawStripSize(in, s)));
        ASSERT_EQ(TIFFReadRawStrip(in, s, raw.data(), static_cast<tmsize_t>(raw.size())),
                  static_cast<tmsize_t>(raw.size()));
        const std::uint32_t chunkBytes = static_cast<std::uint32_t>(raw.size());
        Expanded e = expand(raw, n, chunkBytes);
        ASSERT_EQ(e.status, VME_OK) << src.name << " strip " << s << " of " << n;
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
      const std::uint32_t rows = std::min<std::uint32_t>(
          static_cast<std::uint32_t>(src.data.size() / n), kMaxStripsPerSize);
      const std::string path = scratch.file("ours.tif");
      TIFF *out = openStrips(path, n, rows);
      for (std::uint32_t s = 0; s < rows; ++s) {
        // TIFF strips decode independently, so each one gets a complete stream of its own.
        Compressed c = compress(Bytes(src.data.begin() + s * n, src.data.begin() + (s + 1) * n));
        ASSERT_EQ(c.status, VME_OK);
        // A raw strip is stored as given; the compression tag from openStrips is what makes
        // libtiff run its LZW decoder on it later.
        ASSERT_EQ(TIFFWriteRawStrip(out, s, c.stream.data(), c.length), c.length);
      }
      TIFFClose(out);

      TIFF *in = TIFFOpen(path.c_str(), "r");
      ASSERT_NE(in, nullptr);
      Bytes plain(n);
      for (std::uint32_t s = 0; s < rows; ++s) {
        // Refilled for each strip, so bytes left from the previous one cannot pass for decoded
        // output.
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

// libtiff's decoder on a raw strip: the bytes, or nothing if it fails.
bool libtiffDecodes(const Scratch &scratch, const Bytes &stream, std::uint32_t n, Bytes *plain) {
  const std::string path = scratch.file("foreign.tif");
  TIFF *out = openStrips(path, n, 1);
  // TIFFWriteRawStrip takes a non-const buffer, hence the copy.
  Bytes raw = stream;
  // EXPECT, because ASSERT can only be used in a function returning void.
  EXPECT_EQ(TIFFWriteRawStrip(out, 0, raw.data(), static_cast<tmsize_t>(raw.size())),
            static_cast<tmsize_t>(raw.size()));
  TIFFClose(out);
  TIFF *in = TIFFOpen(path.c_str(), "r");
  // The buffer has n bytes whether or not decoding succeeds, so its contents mean something only
  // when the result is true.
  plain->assign(n, 0xa5);
  const tmsize_t got = TIFFReadEncodedStrip(in, 0, plain->data(), n);
  TIFFClose(in);
  return got == static_cast<tmsize_t>(n);
}

TEST(TiffInterop, ForeignGenerationsDecodeExactlyWhereLibtiffDecodesThem) {
  // Clear codes after K codes: libtiff's encoder (3836), ours (3837), other
  // encoders (3838, 3839), and past entry 4095, up to where libtiff's
  // decoder stops reading (4862 codes; 4863 is refused).
  TIFFSetWarningHandler(nullptr);
  // Refusals are expected for the last two values of K, so libtiff's error messages are silenced
  // as well.
  TIFFSetErrorHandler(nullptr);
  Scratch scratch;
  for (const Source &src : realFiles()) {
    for (unsigned k : {3836u, 3837u, 3838u, 3839u, 3840u, 4000u, 4861u, 4862u, 4863u, 4864u}) {
      // The second strip starts where the first ends; a source shorter than 46,618 bytes is tried
      // with the first alone.
      for (std::size_t at : {std::size_t{0}, std::size_t{23309}}) {
        const std::uint32_t n = 23309;
        if (src.data.size() < at + n) continue;
        const Bytes strip(src.data.begin() + static_cast<std::ptrdiff_t>(at),
                          src.data.begin() + static_cast<std::ptrdiff_t>(at + n));
        const Bytes stream = foreignStream(strip, k);
        Bytes theirs;
        const bool ok = libtiffDecodes(scratch, stream, n, &theirs);
        Expanded ours = expand(stream, n);
        // This only demands that both decoders agree. The next check fixes the limit itself, so
        // the two could not move together unnoticed.
        EXPECT_EQ(ours.status == VME_OK, ok) << src.name << " K=" << k << " status " << ours.status;
        // Every strip here is long enough to hold a whole generation of K.
        EXPECT_EQ(ok, k <= 4862) << src.name << " K=" << k;
        if (ok) {
          EXPECT_EQ(theirs, strip) << src.name << " K=" << k;
          EXPECT_EQ(ours.out, strip) << src.name << " K=" << k;
        } else {
          EXPECT_EQ(ours.status, VME_LZWDATA) << src.name << " K=" << k;
        }
      }
    }
  }
}

TEST(TiffInterop, LongRunsOfLibtiffStripsAboveTheLargestOfOurs) {
  // libtiff writes strings of over 255 bytes for a strip of 40,000 equal
  // bytes; its strips of any size up to 65,534 stream bytes expand.
  TIFFSetWarningHandler(nullptr);
  Scratch scratch;
  // In a run of equal bytes each code can stand for a string one byte longer than the last.
  // Strings of up to 255 bytes cover 255 * 256 / 2 = 32,640 bytes, so 40,000 needs longer ones.
  for (std::uint32_t n : {40000u, 65536u, 200000u}) {
    const Bytes strip(n, 0x11);
    const std::string path = scratch.file("runs.tif");
    TIFF *out = openStrips(path, n, 1);
    Bytes in = strip;
    ASSERT_GE(TIFFWriteEncodedStrip(out, 0, in.data(), n), 0);
    TIFFClose(out);
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    Bytes raw(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)));
    ASSERT_EQ(TIFFReadRawStrip(tif, 0, raw.data(), static_cast<tmsize_t>(raw.size())),
              static_cast<tmsize_t>(raw.size()));
    TIFFClose(tif);
    Expanded e = expand(raw, n, static_cast<std::uint32_t>(raw.size()));
    ASSERT_EQ(e.status, VME_OK) << n;
    EXPECT_EQ(e.out, strip) << n;
  }
}

TEST(TiffInterop, OurStreamsOfRealFilesMatchTheReferenceCompressor) {
  for (const Source &src : realFiles()) {
    // Strips overlap, since the step is shorter than a strip, and start at varied offsets; the
    // bound of 200,000 allows at most 26 per source, the last at 197,975.
    for (std::size_t at = 0; at + 23309 <= src.data.size() && at < 200000; at += 7919) {
      const Bytes strip(src.data.begin() + static_cast<std::ptrdiff_t>(at),
                        src.data.begin() + static_cast<std::ptrdiff_t>(at + 23309));
      // Stricter than a round trip: different LZW streams can expand to the same bytes, so this
      // also holds the choice of codes and the places of the clear codes.
      ASSERT_EQ(compress(strip).stream, referenceStream(strip)) << src.name << " at " << at;
    }
  }
}

}  // namespace
