// Codec cores against libtiff's LZW encoder and decoder on the same
// 23,309-byte strips, in one run: MB/s of uncompressed data, then a table of
// medians and their ratios to libtiff.
//
//   1. Our codec
//   2. libtiff through an in-memory TIFF
//   3. The ratio table and main
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "lzw/compress_core.h"
#include "lzw/expand_core.h"
#include "strips.h"

namespace {

using namespace qelvm::lzw;
using qelvmbench::Bytes;
using qelvmbench::kStrip;

std::vector<qelvmbench::Strip> gStrips;

// ---------------------------------------------------------------------------
// 1. Our codec

struct Compressor {
  std::vector<DictNode> dict = std::vector<DictNode>(kDictNodes);
  std::vector<std::uint16_t> codes = std::vector<std::uint16_t>(kMaxEstimate);
  Bytes out = Bytes(kMaxEstimate + 2);
  std::uint32_t run(const Bytes &strip) {
    std::uint32_t count = 0, length = 0;
    makeCodes(dict.data(), strip.data(), static_cast<std::uint32_t>(strip.size()), codes.data(),
              kMaxEstimate, &count);
    packCodes(codes.data(), count, out.data(), kMaxEstimate + 2, &length);
    return length;
  }
};

void ourCompress(benchmark::State &state, const Bytes *strip) {
  Compressor c;
  for (auto _ : state) benchmark::DoNotOptimize(c.run(*strip));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * strip->size()));
}

void ourExpand(benchmark::State &state, const Bytes *strip) {
  Compressor c;
  const std::uint32_t length = c.run(*strip);
  const Bytes stream(c.out.begin(), c.out.begin() + length + 1);
  Bytes chunk(stream.size());
  std::vector<DeEntry> dict(kDeEntries);
  initDictionary(dict.data());
  std::vector<std::uint16_t> codes(length + 1);
  Bytes out(strip->size());
  for (auto _ : state) {
    // The chunk is swapped in place, so every expansion gets a fresh copy.
    std::memcpy(chunk.data(), stream.data(), stream.size());
    std::uint32_t count = 0;
    unpackCodes(chunk.data(), length, static_cast<std::uint32_t>(chunk.size()), codes.data(),
                length + 1, &count);
    expandCodes(dict.data(), codes.data(), count, out.data(), static_cast<std::uint32_t>(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
  if (out != *strip) state.SkipWithError("expansion differs from the strip");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * strip->size()));
}

// ---------------------------------------------------------------------------
// 2. libtiff, on a TIFF in memory (one 8-bit row per strip)

struct MemFile {
  Bytes data;
  toff_t pos = 0;
};

tmsize_t memRead(thandle_t h, void *buf, tmsize_t n) {
  auto *f = static_cast<MemFile *>(h);
  const tmsize_t avail = static_cast<tmsize_t>(f->data.size()) - static_cast<tmsize_t>(f->pos);
  if (n > avail) n = avail < 0 ? 0 : avail;
  std::memcpy(buf, f->data.data() + f->pos, static_cast<std::size_t>(n));
  f->pos += static_cast<toff_t>(n);
  return n;
}
tmsize_t memWrite(thandle_t h, void *buf, tmsize_t n) {
  auto *f = static_cast<MemFile *>(h);
  if (f->pos + static_cast<toff_t>(n) > f->data.size()) f->data.resize(f->pos + static_cast<toff_t>(n));
  std::memcpy(f->data.data() + f->pos, buf, static_cast<std::size_t>(n));
  f->pos += static_cast<toff_t>(n);
  return n;
}
toff_t memSeek(thandle_t h, toff_t off, int whence) {
  auto *f = static_cast<MemFile *>(h);
  f->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? f->pos + off : f->data.size() + off;
  return f->pos;
}
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemFile *>(h)->data.size(); }
int memMap(thandle_t, void **, toff_t *) { return 0; }
void memUnmap(thandle_t, void *, toff_t) {}

TIFF *openMem(MemFile &f, const char *mode) {
  f.pos = 0;
  return TIFFClientOpen("mem", mode, &f, memRead, memWrite, memSeek, memClose, memSize, memMap,
                        memUnmap);
}

void setStripFields(TIFF *tif) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(kStrip));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
}

void tiffCompress(benchmark::State &state, const Bytes *strip) {
  MemFile f;
  TIFF *tif = openMem(f, "w");
  setStripFields(tif);
  Bytes in = *strip;
  for (auto _ : state) benchmark::DoNotOptimize(TIFFWriteEncodedStrip(tif, 0, in.data(), kStrip));
  TIFFClose(tif);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * strip->size()));
}

void tiffExpand(benchmark::State &state, const Bytes *strip) {
  MemFile f;
  TIFF *w = openMem(f, "w");
  setStripFields(w);
  Bytes in = *strip;
  TIFFWriteEncodedStrip(w, 0, in.data(), kStrip);
  TIFFClose(w);
  TIFF *tif = openMem(f, "r");
  Bytes out(kStrip);
  for (auto _ : state) benchmark::DoNotOptimize(TIFFReadEncodedStrip(tif, 0, out.data(), kStrip));
  TIFFClose(tif);
  if (out != *strip) state.SkipWithError("libtiff's expansion differs from the strip");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * strip->size()));
}

// ---------------------------------------------------------------------------
// 3. The ratio table

// Prints as the console does, keeps each benchmark's median MB/s, and ends
// with ours against libtiff's, per kind.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) mbps_[r.run_name.function_name] = it->second.value / 1e6;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-8s %10s %10s %7s   %10s %10s %7s   (MB/s, %d-bit)\n", "strip", "compress",
                "libtiff", "ratio", "expand", "libtiff", "ratio",
                static_cast<int>(8 * sizeof(void *)));
    for (const auto &s : gStrips) {
      const std::string k = s.kind;
      const double c = mbps_["compress/ours/" + k], tc = mbps_["compress/libtiff/" + k];
      const double e = mbps_["expand/ours/" + k], te = mbps_["expand/libtiff/" + k];
      std::printf("%-8s %10.1f %10.1f %7.2f   %10.1f %10.1f %7.2f\n", s.kind, c, tc,
                  tc ? c / tc : 0.0, e, te, te ? e / te : 0.0);
    }
  }

 private:
  std::map<std::string, double> mbps_;
};

}  // namespace

int main(int argc, char **argv) {
  TIFFSetWarningHandler(nullptr);
  gStrips = qelvmbench::strips(QELVM_FIXTURES, "/proc/self/exe");
  for (const auto &s : gStrips) {
    if (s.data.empty()) {
      std::fprintf(stderr, "missing data for the %s strip\n", s.kind);
      return 1;
    }
    const std::string k = s.kind;
    benchmark::RegisterBenchmark(("compress/ours/" + k).c_str(), ourCompress, &s.data);
    benchmark::RegisterBenchmark(("compress/libtiff/" + k).c_str(), tiffCompress, &s.data);
    benchmark::RegisterBenchmark(("expand/ours/" + k).c_str(), ourExpand, &s.data);
    benchmark::RegisterBenchmark(("expand/libtiff/" + k).c_str(), tiffExpand, &s.data);
  }
  // Medians of 5 repetitions unless the command line says otherwise.
  std::vector<char *> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=5";
  std::string only = "--benchmark_report_aggregates_only=true";
  if (std::none_of(argv, argv + argc, [](const char *a) { return std::strstr(a, "repetitions"); })) {
    args.push_back(reps.data());
    args.push_back(only.data());
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
