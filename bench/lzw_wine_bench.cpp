// The codec through its exports, as a host calls them under Wine: the same
// 23,309-byte strips as lzw_bench, compressed with LzwCmStrip and expanded
// with LzwDeChunk (the chunk copied into its block before each call, since
// the call swaps it in place).  Prints the median MB/s of 15 batches.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "qelvm32.h"
#include "strips.h"

namespace {

using qelvmbench::Bytes;
using qelvmbench::kStrip;

template <class F>
double medianMBps(F run) {
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  std::vector<double> rates;
  for (int batch = 0; batch < 15; ++batch) {
    constexpr int kRuns = 40;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < kRuns; ++i) run();
    QueryPerformanceCounter(&t1);
    const double seconds = double(t1.QuadPart - t0.QuadPart) / double(freq.QuadPart);
    rates.push_back(kRuns * double(kStrip) / seconds / 1e6);
  }
  std::sort(rates.begin(), rates.end());
  return rates[rates.size() / 2];
}

}  // namespace

int main() {
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  const auto strips = qelvmbench::strips("Z:" QELVM_FIXTURES, program, "Z:");

  LzwCmState *cm = nullptr;
  VMHandle cmOut = nullptr, dict = nullptr, codes = nullptr;
  if (LzwCmOpen(&cm, kStrip, &cmOut) || LzwDeOpen(32767, &dict, &codes)) return 1;
  HGLOBAL chunk = GlobalAlloc(GMEM_MOVEABLE, 32768);
  HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE, kStrip);

  std::printf("%-8s %10s %10s   (MB/s through the exports, 32-bit, Wine)\n", "strip", "compress",
              "expand");
  for (const auto &s : strips) {
    if (s.data.empty()) {
      std::fprintf(stderr, "missing data for the %s strip\n", s.kind);
      return 1;
    }
    VMDWord length = 0;
    const double c = medianMBps([&] { LzwCmStrip(cm, kStrip, s.data.data(), &length); });
    Bytes stream(length + 1);
    std::memcpy(stream.data(), GlobalLock(cmOut), length + 1);
    GlobalUnlock(cmOut);
    VMError status = 0;
    const double e = medianMBps([&] {
      std::memcpy(GlobalLock(chunk), stream.data(), stream.size());
      GlobalUnlock(chunk);
      status = LzwDeChunk(chunk, length, codes, dict, kStrip, out);
    });
    const bool same = status == 0 && std::memcmp(GlobalLock(out), s.data.data(), kStrip) == 0;
    GlobalUnlock(out);
    if (!same) {
      std::fprintf(stderr, "the %s strip did not round-trip\n", s.kind);
      return 1;
    }
    std::printf("%-8s %10.1f %10.1f\n", s.kind, c, e);
  }
  GlobalFree(out);
  GlobalFree(chunk);
  LzwDeClose(dict, codes);
  LzwCmClose(cm);
  return 0;
}
