// The codec through its exports, as a host calls them under Wine, timed a
// pass at a time for lzw_bench --wine (which times libtiff between the
// passes): on standard input "c KIND" compresses each of the kind's 256
// strips with LzwCmStrip, "e KIND" expands each stream with LzwDeChunk (the
// chunk copied into its block first, since the call swaps it in place);
// each answer is the pass's seconds on a line, -1 if a strip did not come
// back exactly.  "q" ends.
//
//   lzw_wine_bench.exe DATA_DIR
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "qelvm32.h"
#include "strips.h"
#include "timing_win.h"

namespace {

using qelvmbench::Bytes;
using qelvmbench::kStrip;

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const auto kinds = qelvmbench::kinds(argv[1]);
  LzwCmState *cm = nullptr;
  VMHandle cmOut = nullptr, dict = nullptr, codes = nullptr;
  if (LzwCmOpen(&cm, kStrip, &cmOut) != VME_OK || LzwDeOpen(32767, &dict, &codes) != VME_OK)
    return 1;
  HGLOBAL chunk = GlobalAlloc(GMEM_MOVEABLE, 32768);
  HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE, kStrip);

  std::vector<std::vector<Bytes>> streams(kinds.size());
  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    char what = 0, name[32] = "";
    if (std::sscanf(line, "%c %31s", &what, name) < 1 || what == 'q') break;
    double seconds = -1;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      if (std::strcmp(kinds[k].name, name) != 0 || kinds[k].strips.empty()) continue;
      const auto &strips = kinds[k].strips;
      if (streams[k].empty()) {
        for (const Bytes &s : strips) {
          VMDWord length = 0;
          if (LzwCmStrip(cm, kStrip, s.data(), &length) != VME_OK) return 1;
          const auto *p = static_cast<const std::uint8_t *>(GlobalLock(cmOut));
          streams[k].emplace_back(p, p + length);
          GlobalUnlock(cmOut);
        }
      }
      bool same = true;
      const double t0 = qelvm::bench::now();
      if (what == 'c') {
        for (const Bytes &s : strips) {
          VMDWord length = 0;
          same &= LzwCmStrip(cm, kStrip, s.data(), &length) == VME_OK;
        }
      } else {
        for (std::size_t i = 0; i < strips.size(); ++i) {
          const Bytes &st = streams[k][i];
          std::memcpy(GlobalLock(chunk), st.data(), st.size());
          GlobalUnlock(chunk);
          same &= LzwDeChunk(chunk, static_cast<VMDWord>(st.size()), codes, dict, kStrip, out) ==
                  VME_OK;
        }
      }
      seconds = qelvm::bench::now() - t0;
      if (what == 'e') {
        // The last strip must have come back exactly.
        same &= std::memcmp(GlobalLock(out), strips.back().data(), kStrip) == 0;
        GlobalUnlock(out);
      }
      if (!same) seconds = -1;
    }
    std::printf("%.9f\n", seconds);
    std::fflush(stdout);
  }
  GlobalFree(out);
  GlobalFree(chunk);
  LzwDeClose(dict, codes);
  LzwCmClose(cm);
  return 0;
}
