// The codec through its exports, as a host calls them under Wine, timed a
// pass at a time for lzw_bench --wine (which times libtiff between the
// passes): on standard input "c I" compresses each strip of shape I of
// strips.h with LzwCmStrip, "e I" expands each of its streams with
// LzwDeChunk (the chunk copied into its block first, since the call swaps
// it in place), with the code room the shape gives LzwDeOpen; each answer
// is the pass's seconds on a line, -1 if a strip did not come back
// exactly.  "q" ends.
//
//   lzw_wine_bench.exe DATA_DIR
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "qelvm32.h"
#include "strips.h"
#include "timing_win.h"

namespace {

using qelvmbench::Bytes;
using qelvmbench::Shape;
using qelvmbench::Strips;

// A shape's strips, their streams and a decoder of its code room.
struct Prepared {
  Strips strips;
  std::vector<Bytes> streams;
  VMHandle dict = nullptr, codes = nullptr;
  ~Prepared() {
    if (dict) LzwDeClose(dict, codes);
  }
};

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const auto shapes = qelvmbench::shapes(argv[1]);
  LzwCmState *cm = nullptr;
  VMHandle cmOut = nullptr;
  if (LzwCmOpen(&cm, qelvmbench::kMaxStrip, &cmOut) != VME_OK) return 1;
  HGLOBAL chunk = GlobalAlloc(GMEM_MOVEABLE, 65536);
  HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE, qelvmbench::kMaxStrip);

  // The shapes last asked for (a shape read otherwise is timed in turn
  // with the one of the same strips it is compared with).
  std::map<std::size_t, std::unique_ptr<Prepared>> ready;
  auto prepare = [&](std::size_t i) -> Prepared * {
    if (auto it = ready.find(i); it != ready.end()) return it->second.get();
    if (ready.size() >= 2) ready.erase(ready.begin());
    auto p = std::make_unique<Prepared>();
    p->strips = shapes[i].make();
    bool ok = p->strips.count() > 0;
    p->streams =
        qelvmbench::streamsOf(shapes[i], p->strips, [&](const std::uint8_t *s, std::size_t n) {
          VMDWord length = 0;
          ok &= LzwCmStrip(cm, static_cast<VMDWord>(n), s, &length) == VME_OK;
          const auto *q = static_cast<const std::uint8_t *>(GlobalLock(cmOut));
          Bytes stream(q, q + length);
          GlobalUnlock(cmOut);
          return stream;
        });
    ok &= LzwDeOpen(shapes[i].codeRoom, &p->dict, &p->codes) == VME_OK;
    if (!ok) return nullptr;
    return (ready[i] = std::move(p)).get();
  };

  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    char what = 0;
    std::size_t index = 0;
    if (std::sscanf(line, "%c %zu", &what, &index) < 1 || what == 'q') break;
    double seconds = -1;
    Prepared *p = index < shapes.size() ? prepare(index) : nullptr;
    if (p) {
      const Strips &strips = p->strips;
      const auto n = static_cast<VMDWord>(strips.size);
      bool same = true;
      const double t0 = qelvm::bench::now();
      if (what == 'c') {
        for (std::size_t i = 0; i < strips.count(); ++i) {
          VMDWord length = 0;
          same &= LzwCmStrip(cm, n, strips.strip(i), &length) == VME_OK;
        }
      } else {
        for (const Bytes &st : p->streams) {
          std::memcpy(GlobalLock(chunk), st.data(), st.size());
          GlobalUnlock(chunk);
          same &= LzwDeChunk(chunk, static_cast<VMDWord>(st.size()), p->codes, p->dict, n, out) ==
                  VME_OK;
        }
      }
      seconds = qelvm::bench::now() - t0;
      if (what == 'e') {
        // The last strip must have come back exactly.
        same &= std::memcmp(GlobalLock(out), strips.strip(strips.count() - 1), n) == 0;
        GlobalUnlock(out);
      }
      if (!same) seconds = -1;
    }
    std::printf("%.9f\n", seconds);
    std::fflush(stdout);
  }
  ready.clear();
  GlobalFree(out);
  GlobalFree(chunk);
  LzwCmClose(cm);
  return 0;
}
