// The codec against libtiff's LZW encoder and decoder, in one run, on every
// shape of strips of strips.h, encoder and decoder reset per strip as a
// TIFF reader and writer do.  Each round times one pass over a shape's
// strips for each of the four coders in turn (ours and libtiff's, compress
// and expand), so that the machine's load falls on all of them alike; the
// table gives the medians of the rounds in MB/s of uncompressed data and
// the ratios to libtiff.  Shapes read otherwise than from our own streams
// with room for the longest chunk (another encoder's streams, a code room
// of the strip's length) are timed against the same strips read so, in the
// same rounds.  The last lines say which targets hold.
//
// "Ours" are the cores in this process, or, with --wine COMMAND, the
// exports of the DLL in a host program run by COMMAND (lzw_wine_bench.exe
// under Wine), which times each pass on request over a pipe.
//
//   lzw_bench DATA_DIR [--rounds N] [--wine COMMAND] [--label TEXT] [--only TEXT]
//
// --only times the shapes whose names contain TEXT (and what they are
// timed against).
//
//   1. Our codec
//   2. libtiff through an in-memory TIFF
//   3. The pass of the host program under Wine
//   4. Rounds, tables and main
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
using qelvmbench::Shape;
using qelvmbench::Strips;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// 1. Our codec

struct Ours {
  const Strips &strips;
  const std::uint32_t codeRoom;  // as LzwDeOpen(n) gives: n + 1 codes
  std::vector<DictSlot> cmDict = std::vector<DictSlot>(kDictSlots);
  std::vector<DeEntry> deDict = std::vector<DeEntry>(kDeEntries);
  Bytes out = Bytes(kMaxEstimate + 2), chunk = Bytes(65536), plain;
  std::vector<Bytes> streams;

  Ours(const Shape &shape, const Strips &s) : strips(s), codeRoom(shape.codeRoom + 1) {
    initDictionary(deDict.data());
    plain.resize(strips.size);
    streams = qelvmbench::streamsOf(shape, strips, [this](const std::uint8_t *p, std::size_t n) {
      std::uint32_t length = 0;
      compressStrip(cmDict.data(), p, static_cast<std::uint32_t>(n), out.data(), kMaxEstimate + 2,
                    &length);
      return Bytes(out.begin(), out.begin() + length);
    });
  }
  double compress() {
    const double t0 = now();
    std::uint32_t length = 0;
    const auto n = static_cast<std::uint32_t>(strips.size);
    for (std::size_t i = 0; i < strips.count(); ++i)
      compressStrip(cmDict.data(), strips.strip(i), n, out.data(), kMaxEstimate + 2, &length);
    return now() - t0;
  }
  // The chunk is swapped in place, so each expansion copies it first, as a
  // reader fills its chunk block.
  double expand(bool check) {
    const double t0 = now();
    const auto n = static_cast<std::uint32_t>(strips.size);
    for (std::size_t i = 0; i < streams.size(); ++i) {
      const Bytes &st = streams[i];
      std::memcpy(chunk.data(), st.data(), st.size());
      std::uint32_t length = 0, swapped = 0;
      swapChunk(chunk.data(), static_cast<std::uint32_t>(st.size()),
                static_cast<std::uint32_t>(chunk.size()), &length, &swapped);
      const VMError status =
          expandChunk(deDict.data(), chunk.data(), length, swapped, codeRoom, plain.data(), n);
      if (check && (status != VME_OK || std::memcmp(plain.data(), strips.strip(i), n) != 0))
        return -1;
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
  const Strips &strips;
  MemFile wfile, rfile;
  TIFF *writer, *reader;
  Bytes plain;

  // The reader's file holds every strip; the writer has written each once,
  // so that writing the same strip again replaces it in place.
  explicit Libtiff(const Strips &s) : strips(s), plain(s.size) {
    TIFFClose(open(rfile));
    reader = openMem(rfile, "r");
    writer = open(wfile);
  }
  TIFF *open(MemFile &f) {
    TIFF *tif = openMem(f, "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(strips.size));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(strips.count()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    for (std::size_t i = 0; i < strips.count(); ++i)
      TIFFWriteEncodedStrip(tif, static_cast<std::uint32_t>(i),
                            const_cast<std::uint8_t *>(strips.strip(i)),
                            static_cast<tmsize_t>(strips.size));
    return tif;
  }
  ~Libtiff() {
    TIFFClose(writer);
    TIFFClose(reader);
  }
  double compress() {
    const double t0 = now();
    for (std::size_t i = 0; i < strips.count(); ++i)
      TIFFWriteEncodedStrip(writer, static_cast<std::uint32_t>(i),
                            const_cast<std::uint8_t *>(strips.strip(i)),
                            static_cast<tmsize_t>(strips.size));
    return now() - t0;
  }
  double expand(bool check) {
    const double t0 = now();
    const auto n = static_cast<tmsize_t>(strips.size);
    for (std::size_t i = 0; i < strips.count(); ++i) {
      const tmsize_t got =
          TIFFReadEncodedStrip(reader, static_cast<std::uint32_t>(i), plain.data(), n);
      if (check && (got != n || std::memcmp(plain.data(), strips.strip(i), strips.size) != 0))
        return -1;
    }
    return now() - t0;
  }
};

// ---------------------------------------------------------------------------
// 3. The host program under Wine: "c I" / "e I" (compress or expand the
// strips of shape I) on its standard input, the pass's seconds (or a
// negative number) on its output.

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
  double pass(char what, std::size_t shape) {
    if (!in_ || !out_) return -1;
    std::fprintf(in_, "%c %zu\n", what, shape);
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
// 4. Rounds, tables and main

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The targets: a list of what holds and what does not.
struct Target {
  explicit Target(const char *w) : what(w) {}
  std::string what;
  int held = 0, total = 0;
  std::string missed;
  void count(bool ok, const std::string &name, double ratio) {
    ++total;
    if (ok) {
      ++held;
      return;
    }
    char r[32];
    std::snprintf(r, sizeof r, " (%.2f)", ratio);
    missed += (missed.empty() ? "" : ", ") + name + r;
  }
};

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: lzw_bench DATA_DIR [--rounds N] [--wine COMMAND] [--label TEXT] "
                 "[--only TEXT]\n");
    return 2;
  }
  int rounds = 9;
  std::string wine, only, label = std::to_string(8 * sizeof(void *)) + "-bit cores";
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--wine")) wine = argv[i + 1];
    if (!std::strcmp(argv[i], "--label")) label = argv[i + 1];
    if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
  }
  TIFFSetWarningHandler(nullptr);
  const auto shapes = qelvmbench::shapes(argv[1]);
  std::vector<bool> timed(shapes.size(), only.empty());
  for (std::size_t i = 0; i < shapes.size(); ++i)
    if (!only.empty() && shapes[i].name.find(only) != std::string::npos) {
      timed[i] = true;
      if (shapes[i].sameStripsAs >= 0)
        timed[static_cast<std::size_t>(shapes[i].sameStripsAs)] = true;
    }
  std::unique_ptr<WineHost> host;
  if (!wine.empty()) host = std::make_unique<WineHost>(wine);

  std::printf("%-22s %9s %9s %6s   %9s %9s %6s   (%s against libtiff, MB/s, medians of %d)\n",
              "strips", "compress", "libtiff", "ratio", "expand", "libtiff", "ratio", label.c_str(),
              rounds);
  Target big("1.5x, strips of 256 bytes and more"), small("1.0x, strips of 16 and 64 bytes");
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const Shape &shape = shapes[i];
    if (!timed[i] || shape.sameStripsAs >= 0) continue;
    const Strips strips = shape.make();
    if (strips.count() == 0) {
      std::fprintf(stderr, "missing data for the %s strips (run scripts/bench.sh)\n",
                   shape.name.c_str());
      return 1;
    }
    Ours ours(shape, strips);
    Libtiff tiff(strips);
    // All decode every strip right before they are timed.
    const bool hostOk = !host || host->pass('e', i) >= 0;
    if (ours.expand(true) < 0 || tiff.expand(true) < 0 || !hostOk) {
      std::fprintf(stderr, "the %s strips did not round-trip\n", shape.name.c_str());
      return 1;
    }
    std::vector<double> oc, tc, oe, te;
    for (int r = 0; r < rounds; ++r) {
      oc.push_back(host ? host->pass('c', i) : ours.compress());
      tc.push_back(tiff.compress());
      oe.push_back(host ? host->pass('e', i) : ours.expand(false));
      te.push_back(tiff.expand(false));
    }
    const double mb = static_cast<double>(strips.data.size()) / 1e6;
    const double c = mb / median(oc), tcm = mb / median(tc), e = mb / median(oe),
                 tem = mb / median(te);
    std::printf("%-22s %9.1f %9.1f %6.2f   %9.1f %9.1f %6.2f\n", shape.name.c_str(), c, tcm,
                c / tcm, e, tem, e / tem);
    std::fflush(stdout);
    Target &t = strips.size >= 256 ? big : small;
    const double bar = strips.size >= 256 ? 1.5 : 1.0;
    t.count(c / tcm >= bar, "compress " + shape.name, c / tcm);
    t.count(e / tem >= bar, "expand " + shape.name, e / tem);
  }

  // Strips read otherwise, against the same strips from our own streams
  // with room for the longest chunk, in the same rounds.
  Target room("code room: n = the strip's length expands within 5 % of n = the longest chunk");
  Target foreign("other encoders' streams expand within 10 % of ours");
  bool header = false;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const Shape &shape = shapes[i];
    if (!timed[i] || shape.sameStripsAs < 0) continue;
    const auto base = static_cast<std::size_t>(shape.sameStripsAs);
    if (!header) {
      std::printf("\n%-22s %9s %9s %6s   (expand, MB/s, medians of %d)\n", "strips read otherwise",
                  "expand", "ours,n=max", "ratio", rounds);
      header = true;
    }
    const Strips strips = shape.make();
    Ours ours(shape, strips), own(shapes[base], strips);
    const bool hostOk = !host || (host->pass('e', i) >= 0 && host->pass('e', base) >= 0);
    if (ours.expand(true) < 0 || own.expand(true) < 0 || !hostOk) {
      std::fprintf(stderr, "the %s strips did not round-trip\n", shape.name.c_str());
      return 1;
    }
    std::vector<double> oe, be;
    for (int r = 0; r < rounds; ++r) {
      oe.push_back(host ? host->pass('e', i) : ours.expand(false));
      be.push_back(host ? host->pass('e', base) : own.expand(false));
    }
    const double mb = static_cast<double>(strips.data.size()) / 1e6;
    const double e = mb / median(oe), b = mb / median(be);
    std::printf("%-22s %9.1f %9.1f %6.2f\n", shape.name.c_str(), e, b, e / b);
    std::fflush(stdout);
    if (shape.streams == qelvmbench::Streams::kOwn) room.count(e / b >= 0.95, shape.name, e / b);
    else foreign.count(e / b >= 0.9, shape.name, e / b);
  }

  std::printf("\n");
  for (const Target *t : {&big, &small, &room, &foreign}) {
    if (t->total == 0) continue;
    std::printf("target %s, %s: held %d of %d; not held: %s\n", t->what.c_str(), label.c_str(),
                t->held, t->total, t->missed.empty() ? "none" : t->missed.c_str());
  }
  std::fflush(stdout);
  return 0;
}
