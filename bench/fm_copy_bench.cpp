// FMCopy between two native files against the platform's own copy
// (CopyFileA), on a 64 MiB and a 1 GiB file, interleaved round by round;
// prints the median time of each and the median of the per-round speed
// ratios (CopyFileA's time over FMCopy's: FMCopy's speed in units of
// CopyFileA's).  Target: at least 1.0 on both files.  Then how the progress
// calls of a 64 MiB copy are spaced in time: the copy moves several steps
// per platform transfer and reports them together, so the longest gap
// between two calls is how long a cancel can wait for its call.
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include "qelvm32.h"
#include "timing_win.h"

namespace {

using qelvm::bench::median;
using qelvm::bench::now;

bool libraryCopy(const char *from, const char *to) {
  FileSpec src, dst;
  FMWInitFS(&src, from, 0);
  FMWInitFS(&dst, to, 0);
  return FMCopy(&src, &dst) == 0;
}

bool platformCopy(const char *from, const char *to) { return CopyFileA(from, to, FALSE) != FALSE; }

bool makeSource(const std::string &name, unsigned mebibytes) {
  std::vector<char> chunk(1 << 20);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = (char)(i * 31 + (i >> 9));
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (unsigned i = 0; ok && i < mebibytes; ++i) {
    chunk[0] = (char)i;
    DWORD put = 0;
    ok = WriteFile(h, chunk.data(), (DWORD)chunk.size(), &put, nullptr) && put == chunk.size();
  }
  CloseHandle(h);
  return ok;
}

// One file size: the two copies back to back in every round, after a
// round that warms the cache.  False when a copy failed.
bool measure(const std::string &dir, unsigned mebibytes, int rounds) {
  const std::string src = dir + "\\src.bin", dst = dir + "\\dst.bin";
  if (!makeSource(src, mebibytes)) return false;
  struct Method {
    const char *name;
    bool (*copy)(const char *, const char *);
    std::vector<double> times;
  } methods[] = {{"FMCopy", libraryCopy, {}}, {"CopyFileA", platformCopy, {}}};
  bool ok = true;
  for (int round = 0; round <= rounds; ++round) {
    for (Method &m : methods) {
      DeleteFileA(dst.c_str());
      const double start = now();
      ok = m.copy(src.c_str(), dst.c_str()) && ok;
      if (round > 0) m.times.push_back(now() - start);
    }
  }
  DeleteFileA(dst.c_str());
  DeleteFileA(src.c_str());
  if (!ok) return false;

  // Ratios taken round by round (the methods ran back to back), then the
  // median: a slow spell of the machine hits both sides of a ratio.
  std::vector<double> speed;
  for (int r = 0; r < rounds; ++r) speed.push_back(methods[1].times[r] / methods[0].times[r]);
  std::printf("copy of %u MiB, %d rounds, medians:\n", mebibytes, rounds);
  for (const Method &m : methods) {
    const double t = median(m.times);
    std::printf("  %-10s %9.1f ms  %7.0f MiB/s\n", m.name, t * 1000, mebibytes / t);
  }
  std::printf("  FMCopy's speed / CopyFileA's: %.3f (target >= 1.0)\n", median(speed));
  return true;
}

std::vector<double> g_calls;  // when each progress call came

VMDWord QELVMCALLBACK stampCall(VMDWord, VMDWord, VMDWord) {
  g_calls.push_back(now());
  return 1;
}

// The gaps between the progress calls of copies of a 64 MiB file: their
// median and the longest, in microseconds, over `rounds` copies.
bool progressSpacing(const std::string &dir, int rounds) {
  const std::string src = dir + "\\src.bin", dst = dir + "\\dst.bin";
  if (!makeSource(src, 64)) return false;
  std::vector<double> gaps;
  bool ok = true;
  for (int round = 0; round <= rounds; ++round) {
    DeleteFileA(dst.c_str());
    FileSpec from, to;
    FMWInitFS(&from, src.c_str(), 0);
    FMWInitFS(&to, dst.c_str(), 0);
    g_calls.clear();
    ok = FMCopyEx(&from, &to, stampCall, 0) == 0 && ok;
    if (round == 0) continue;  // warms the cache
    for (std::size_t k = 1; k < g_calls.size(); ++k)
      gaps.push_back((g_calls[k] - g_calls[k - 1]) * 1e6);
  }
  DeleteFileA(dst.c_str());
  DeleteFileA(src.c_str());
  if (!ok || gaps.empty()) return false;
  // Calls within a burst come back to back; the gaps between bursts are
  // the platform transfers.
  std::vector<double> between;
  for (double g : gaps)
    if (g > 5) between.push_back(g);
  std::printf(
      "progress calls of a 64 MiB copy, %d rounds: %zu calls each, %zu gaps of more than 5 us\n",
      rounds, g_calls.size(), between.size() / rounds);
  std::printf("  gap between bursts: median %.1f us, longest %.1f us\n",
              between.empty() ? 0.0 : median(between), *std::max_element(gaps.begin(), gaps.end()));
  return true;
}

}  // namespace

int main() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string dir = std::string(temp) + "qelvm-copy-bench-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  bool ok = measure(dir, 64, 15) && measure(dir, 1024, 7) && progressSpacing(dir, 5);
  RemoveDirectoryA(dir.c_str());
  if (!ok) {
    std::printf("a copy failed\n");
    return 1;
  }
  return 0;
}
