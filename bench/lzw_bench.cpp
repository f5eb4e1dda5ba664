// The codec against libtiff's LZW encoder and decoder, in one run, on 256
// distinct 23,309-byte strips of each kind (strips.h), encoder and decoder
// reset per strip as a TIFF reader and writer do.  Each round times one
// pass over a kind's strips for each of the four coders in turn (ours and
// libtiff's, compress and expand), so that the machine's load falls on all
// of them alike; the table gives the medians of the rounds in MB/s of
// uncompressed data and the ratios to libtiff.
//
// "Ours" are the cores in this process, or, with --wine COMMAND, the
// exports of the DLL in a host program run by COMMAND (lzw_wine_bench.exe
// under Wine), which times each pass on request over a pipe.
//
//   lzw_bench DATA_DIR [--rounds N] [--wine COMMAND] [--label TEXT]
//
//   1. Our codec
//   2. libtiff through an in-memory TIFF
//   3. The pass of the host program under Wine
//   4. Rounds, table and main
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <tiffio.h>

#include "lzw/compress_core.h"
#include "lzw/expand_core.h"
#include "strips.h"

namespace {

using namespace qelvm::lzw;
using qelvmbench::Bytes;
using qelvmbench::kStrip;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// 1. Our codec

struct Ours {
  std::vector<DictSlot> cmDict = std::vector<DictSlot>(kDictSlots);
  std::vector<DeEntry> deDict = std::vector<DeEntry>(kDeEntries);
  Bytes out = Bytes(kMaxEstimate + 2), chunk = Bytes(kMaxEstimate + 2), plain = Bytes(kStrip);
  std::vector<Bytes> streams;

  explicit Ours(const std::vector<Bytes> &strips) {
    initDictionary(deDict.data());
    for (const Bytes &s : strips) {
      std::uint32_t length = 0;
      compressStrip(cmDict.data(), s.data(), kStrip, out.data(), kMaxEstimate + 2, &length);
      streams.emplace_back(out.begin(), out.begin() + length);
    }
  }
  double compress(const std::vector<Bytes> &strips) {
    const double t0 = now();
    std::uint32_t length = 0;
    for (const Bytes &s : strips)
      compressStrip(cmDict.data(), s.data(), kStrip, out.data(), kMaxEstimate + 2, &length);
    return now() - t0;
  }
  // The chunk is swapped in place, so each expansion copies it first, as a
  // reader fills its chunk block.
  double expand(const std::vector<Bytes> &strips, bool check) {
    const double t0 = now();
    for (std::size_t i = 0; i < streams.size(); ++i) {
      const Bytes &st = streams[i];
      std::memcpy(chunk.data(), st.data(), st.size());
      std::uint32_t length = 0, swapped = 0;
      swapChunk(chunk.data(), static_cast<std::uint32_t>(st.size()),
                static_cast<std::uint32_t>(chunk.size()), &length, &swapped);
      const VMError status = expandChunk(deDict.data(), chunk.data(), length, swapped, length + 1,
                                         plain.data(), kStrip);
      if (check && (status != VME_OK || plain != strips[i])) return -1;
    }
    return now() - t0;
  }
};

// ---------------------------------------------------------------------------
// 2. libtiff, on a TIFF in memory: one 8-bit row of 23,309 pixels a strip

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
  if (f->pos + static_cast<toff_t>(n) > f->data.size())
    f->data.resize(f->pos + static_cast<toff_t>(n));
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

struct Libtiff {
  MemFile wfile, rfile;
  TIFF *writer, *reader;
  Bytes plain = Bytes(kStrip);

  // The reader's file holds every strip; the writer has written each once,
  // so that writing the same strip again replaces it in place.
  explicit Libtiff(const std::vector<Bytes> &strips) {
    TIFFClose(open(rfile, strips));
    reader = openMem(rfile, "r");
    writer = open(wfile, strips);
  }
  static TIFF *open(MemFile &f, const std::vector<Bytes> &strips) {
    TIFF *tif = openMem(f, "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(kStrip));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(strips.size()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    for (std::size_t i = 0; i < strips.size(); ++i)
      TIFFWriteEncodedStrip(tif, static_cast<std::uint32_t>(i),
                            const_cast<std::uint8_t *>(strips[i].data()), kStrip);
    return tif;
  }
  ~Libtiff() {
    TIFFClose(writer);
    TIFFClose(reader);
  }
  double compress(const std::vector<Bytes> &strips) {
    const double t0 = now();
    for (std::size_t i = 0; i < strips.size(); ++i)
      TIFFWriteEncodedStrip(writer, static_cast<std::uint32_t>(i),
                            const_cast<std::uint8_t *>(strips[i].data()), kStrip);
    return now() - t0;
  }
  double expand(const std::vector<Bytes> &strips, bool check) {
    const double t0 = now();
    for (std::size_t i = 0; i < strips.size(); ++i) {
      const tmsize_t got =
          TIFFReadEncodedStrip(reader, static_cast<std::uint32_t>(i), plain.data(), kStrip);
      if (check && (got != static_cast<tmsize_t>(kStrip) || plain != strips[i])) return -1;
    }
    return now() - t0;
  }
};

// ---------------------------------------------------------------------------
// 3. The host program under Wine: "c KIND" / "e KIND" on its standard
// input, the pass's seconds (or a negative number) on its output.

class WineHost {
 public:
  explicit WineHost(const std::string &command) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) || pipe(fromChild)) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in_ = fdopen(toChild[1], "w");
    out_ = fdopen(fromChild[0], "r");
  }
  ~WineHost() {
    if (in_) {
      std::fputs("q\n", in_);
      std::fclose(in_);
    }
    if (out_) std::fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  double pass(char what, const char *kind) {
    if (!in_ || !out_) return -1;
    std::fprintf(in_, "%c %s\n", what, kind);
    std::fflush(in_);
    double seconds = -1;
    if (std::fscanf(out_, "%lf", &seconds) != 1) return -1;
    return seconds;
  }

 private:
  pid_t pid_ = -1;
  FILE *in_ = nullptr, *out_ = nullptr;
};

// ---------------------------------------------------------------------------
// 4. Rounds, table and main

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: lzw_bench DATA_DIR [--rounds N] [--wine COMMAND] [--label TEXT]\n");
    return 2;
  }
  int rounds = 9;
  std::string wine, label = std::to_string(8 * sizeof(void *)) + "-bit cores";
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--wine")) wine = argv[i + 1];
    if (!std::strcmp(argv[i], "--label")) label = argv[i + 1];
  }
  TIFFSetWarningHandler(nullptr);
  const auto kinds = qelvmbench::kinds(argv[1]);
  std::unique_ptr<WineHost> host;
  if (!wine.empty()) host = std::make_unique<WineHost>(wine);

  std::printf("%-7s %9s %9s %6s   %9s %9s %6s   (%s against libtiff, MB/s, medians of %d)\n",
              "strip", "compress", "libtiff", "ratio", "expand", "libtiff", "ratio", label.c_str(),
              rounds);
  std::string held, missed;
  for (const auto &k : kinds) {
    if (k.strips.empty()) {
      std::fprintf(stderr, "missing data for the %s strips (run scripts/bench.sh)\n", k.name);
      return 1;
    }
    Ours ours(k.strips);
    Libtiff tiff(k.strips);
    // Both decode every strip right before they are timed.
    const bool hostOk = !host || host->pass('e', k.name) >= 0;
    if (ours.expand(k.strips, true) < 0 || tiff.expand(k.strips, true) < 0 || !hostOk) {
      std::fprintf(stderr, "the %s strips did not round-trip\n", k.name);
      return 1;
    }
    std::vector<double> oc, tc, oe, te;
    for (int r = 0; r < rounds; ++r) {
      oc.push_back(host ? host->pass('c', k.name) : ours.compress(k.strips));
      tc.push_back(tiff.compress(k.strips));
      oe.push_back(host ? host->pass('e', k.name) : ours.expand(k.strips, false));
      te.push_back(tiff.expand(k.strips, false));
    }
    const double mb = static_cast<double>(k.strips.size() * kStrip) / 1e6;
    const double c = mb / median(oc), tcm = mb / median(tc), e = mb / median(oe),
                 tem = mb / median(te);
    std::printf("%-7s %9.1f %9.1f %6.2f   %9.1f %9.1f %6.2f\n", k.name, c, tcm, c / tcm, e, tem,
                e / tem);
    for (auto [ratio, what] : {std::pair{c / tcm, "compress"}, std::pair{e / tem, "expand"}}) {
      std::string &list = ratio >= 1.5 ? held : missed;
      list += (list.empty() ? "" : ", ") + std::string(what) + " " + k.name;
    }
  }
  std::printf("1.5x targets, %s: held: %s; not held: %s\n", label.c_str(),
              held.empty() ? "none" : held.c_str(), missed.empty() ? "none" : missed.c_str());
  std::fflush(stdout);
  return 0;
}
