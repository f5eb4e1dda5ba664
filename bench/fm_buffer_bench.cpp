// Sequential records through a buffered native file (FMRead / FMWrite),
// against the C runtime's buffered fread / fwrite and one ReadFile /
// WriteFile per record, all on the same kind of file in one run.
//
//   fm_buffer_bench [--quick] [--buffer bytes] [megabytes]
//
// The file's buffers: one write buffer and four read buffers of the given
// size (default 32,768; the C runtime's streams use 4,096).
//
// Prints, per record size, the median nanoseconds per record of each way
// and the ratios; a ratio below 1 means FMRead / FMWrite is faster.  Times
// are medians of several interleaved rounds (machines are shared).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

void fail(const char *what, unsigned code) {
  std::fprintf(stderr, "fm_buffer_bench: %s failed (%u)\n", what, code);
  std::exit(1);
}

struct Bench {
  std::string path;
  FMBufReqParms req;
  DWORD total;  // bytes per pass
  std::vector<VMByte> data;
  std::vector<VMByte> record;

  // ---- FMWrite / FMRead on a buffered native file --------------------
  FileSpec openFm(bool create) {
    FileSpec spec;
    std::memset(&spec, 0, sizeof spec);
    FMWInitFS(&spec, path.c_str(), 0);
    VMError status = create ? FMOpenCreate(&spec) : FMOpen(&spec, FM_MODE_READ);
    if (status) fail("FMOpen", status);
    if ((status = FMBufRequestBuffering(&spec, &req))) fail("FMBufRequestBuffering", status);
    return spec;
  }
  double fmWrite(VMWord size) {
    FileSpec spec = openFm(true);
    const double start = now();
    for (DWORD pos = 0; pos < total; pos += size)
      if (VMError s = FMWrite(&spec, pos, size, data.data() + pos)) fail("FMWrite", s);
    if (VMError s = FMFlush(&spec)) fail("FMFlush", s);
    const double t = now() - start;
    FMClose(&spec);
    return t;
  }
  double fmRead(VMWord size) {
    FileSpec spec = openFm(false);
    const double start = now();
    for (DWORD pos = 0; pos < total; pos += size)
      if (VMError s = FMRead(&spec, pos, size, record.data())) fail("FMRead", s);
    const double t = now() - start;
    FMClose(&spec);
    return t;
  }

  // ---- the C runtime's buffered streams ------------------------------
  double crtWrite(std::size_t size) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) fail("fopen", errno);
    const double start = now();
    for (DWORD pos = 0; pos < total; pos += size)
      if (std::fwrite(data.data() + pos, 1, size, f) != size) fail("fwrite", errno);
    std::fflush(f);
    const double t = now() - start;
    std::fclose(f);
    return t;
  }
  double crtRead(std::size_t size) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) fail("fopen", errno);
    const double start = now();
    for (DWORD pos = 0; pos < total; pos += size)
      if (std::fread(record.data(), 1, size, f) != size) fail("fread", errno);
    const double t = now() - start;
    std::fclose(f);
    return t;
  }

  // ---- one system call per record ------------------------------------
  HANDLE openOs(bool write) {
    HANDLE h =
        CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, nullptr,
                    write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) fail("CreateFileA", GetLastError());
    return h;
  }
  double osWrite(DWORD size) {
    HANDLE h = openOs(true);
    DWORD done;
    const double start = now();
    for (DWORD pos = 0; pos < total; pos += size)
      if (!WriteFile(h, data.data() + pos, size, &done, nullptr)) fail("WriteFile", GetLastError());
    const double t = now() - start;
    CloseHandle(h);
    return t;
  }
  double osRead(DWORD size) {
    HANDLE h = openOs(false);
    DWORD done;
    const double start = now();
    for (DWORD pos = 0; pos < total; pos += size)
      if (!ReadFile(h, record.data(), size, &done, nullptr) || done != size)
        fail("ReadFile", GetLastError());
    const double t = now() - start;
    CloseHandle(h);
    return t;
  }
};

}  // namespace

int main(int argc, char **argv) {
  bool quick = false;
  DWORD megabytes = 4;
  DWORD bufferSize = 32768;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--quick")) quick = true;
    else if (!std::strcmp(argv[i], "--buffer") && i + 1 < argc)
      bufferSize = static_cast<DWORD>(std::atoi(argv[++i]));
    else megabytes = static_cast<DWORD>(std::atoi(argv[i]));
  }
  if (quick) megabytes = 1;
  const int rounds = quick ? 1 : 7;

  char temp[MAX_PATH];
  if (!GetTempPathA(sizeof temp, temp)) fail("GetTempPathA", GetLastError());
  Bench b;
  b.req = {bufferSize, bufferSize, 4, 0};
  b.path =
      std::string(temp) + "qelvm-buffer-bench-" + std::to_string(GetCurrentProcessId()) + ".bin";
  b.total = megabytes << 20;
  b.data.resize(b.total);
  for (DWORD i = 0; i < b.total; ++i) b.data[i] = static_cast<VMByte>(i * 131 >> 3);
  b.record.resize(512);

  std::printf(
      "%u MiB per pass, %d rounds, median ns per record; FM buffers: write %u bytes, read 4 x %u\n",
      static_cast<unsigned>(megabytes), rounds, static_cast<unsigned>(bufferSize),
      static_cast<unsigned>(bufferSize));
  std::printf("%6s  %8s %8s %8s  %8s %8s %8s  %10s %10s\n", "record", "FMWrite", "fwrite",
              "WriteFile", "FMRead", "fread", "ReadFile", "FMW/fwrite", "FMR/fread");
  for (VMWord size : {VMWord(16), VMWord(64), VMWord(512)}) {
    std::vector<double> t[6];
    for (int r = 0; r < rounds; ++r) {  // interleaved, so noise hits all alike
      t[0].push_back(b.fmWrite(size));
      t[3].push_back(b.fmRead(size));
      t[1].push_back(b.crtWrite(size));
      t[4].push_back(b.crtRead(size));
      t[2].push_back(b.osWrite(size));
      t[5].push_back(b.osRead(size));
    }
    const double records = static_cast<double>(b.total / size);
    double ns[6];
    for (int i = 0; i < 6; ++i) ns[i] = median(t[i]) * 1e9 / records;
    std::printf("%6u  %8.1f %8.1f %8.1f  %8.1f %8.1f %8.1f  %10.2f %10.2f\n", size, ns[0], ns[1],
                ns[2], ns[3], ns[4], ns[5], ns[0] / ns[1], ns[3] / ns[4]);
  }
  DeleteFileA(b.path.c_str());
  return 0;
}
