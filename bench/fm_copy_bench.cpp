// FMCopy of a 64 MiB native file against a plain ReadFile/WriteFile loop
// in the same 63,488-byte steps and against CopyFileA, interleaved in one
// run; prints the median time of each and the ratios.  The library should
// add no cost of its own over the plain loop.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qelvm32.h"
#include "timing_win.h"

namespace {

using qelvm::bench::median;
using qelvm::bench::now;

constexpr DWORD kFileBytes = 64u << 20;
constexpr DWORD kStep = 63488;
constexpr int kRounds = 9;

bool plainLoop(const char *from, const char *to) {
  HANDLE in = CreateFileA(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE out = CreateFileA(to, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE;
  static char buffer[kStep];
  for (DWORD done = 0; ok && done < kFileBytes;) {
    DWORD step = std::min(kStep, kFileBytes - done), got = 0, put = 0;
    ok = ReadFile(in, buffer, step, &got, nullptr) && got == step &&
         WriteFile(out, buffer, step, &put, nullptr) && put == step;
    done += step;
  }
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  return ok;
}

bool libraryCopy(const char *from, const char *to) {
  FileSpec src, dst;
  FMWInitFS(&src, from, 0);
  FMWInitFS(&dst, to, 0);
  return FMCopy(&src, &dst) == 0;
}

bool platformCopy(const char *from, const char *to) { return CopyFileA(from, to, FALSE) != FALSE; }

}  // namespace

int main() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string dir = std::string(temp) + "qelvm-copy-bench-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  std::string src = dir + "\\src.bin", dst = dir + "\\dst.bin";

  {
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = (char)(i * 31 + (i >> 9));
    HANDLE h = CreateFileA(src.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    for (DWORD i = 0; i < kFileBytes / chunk.size(); ++i) {
      DWORD put;
      WriteFile(h, chunk.data(), (DWORD)chunk.size(), &put, nullptr);
    }
    CloseHandle(h);
  }

  struct Method { const char *name; bool (*copy)(const char *, const char *); std::vector<double> times; };
  Method methods[] = {{"FMCopy", libraryCopy, {}},
                      {"ReadFile/WriteFile loop", plainLoop, {}},
                      {"CopyFileA", platformCopy, {}}};
  bool ok = true;
  for (int round = 0; round < kRounds + 1; ++round) {  // round 0 warms the cache
    for (Method &m : methods) {
      DeleteFileA(dst.c_str());
      double start = now();
      ok = m.copy(src.c_str(), dst.c_str()) && ok;
      double took = now() - start;
      if (round > 0) m.times.push_back(took);
    }
  }
  DeleteFileA(dst.c_str());
  DeleteFileA(src.c_str());
  RemoveDirectoryA(dir.c_str());
  if (!ok) {
    printf("a copy failed\n");
    return 1;
  }

  printf("copy of %u MiB, %d rounds, medians:\n", static_cast<unsigned>(kFileBytes >> 20), kRounds);
  for (const Method &m : methods) printf("  %-24s %8.1f ms\n", m.name, median(m.times) * 1000);
  // Ratios taken round by round (the methods ran back to back), then the
  // median: a slow spell of the machine hits both sides of a ratio.
  std::vector<double> toLoop, toCopyFile;
  for (int r = 0; r < kRounds; ++r) {
    toLoop.push_back(methods[0].times[r] / methods[1].times[r]);
    toCopyFile.push_back(methods[0].times[r] / methods[2].times[r]);
  }
  printf("FMCopy / plain loop: %.3f (target <= 1.05)\n", median(toLoop));
  printf("FMCopy / CopyFileA:  %.3f\n", median(toCopyFile));
  return 0;
}
