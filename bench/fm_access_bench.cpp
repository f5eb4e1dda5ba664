// The file manager on the access patterns hosts use, each against the
// plain calls it wraps (or against itself on another pattern), side by
// side in one run: random and sequential reads and writes, buffered and
// not, seeks, buffer hits among many buffers, copies onto existing files,
// same-file tests, and memory files.
//
//   fm_access_bench [--quick] [--rounds N] [--no-memory] [--only TEXT]
//
// --only runs the patterns whose names hold TEXT.
// --no-memory leaves the memory files out (building a 100 MiB memory file
// took minutes before its block grew by a factor).
//
// Every pattern runs both of its sides in each round, interleaved; a
// ratio is the median of the per-round ratios (ours over the peer's time
// for the same work: below 1 means ours is faster), printed against its
// target with "held" or "NOT HELD".  The last line lists the targets not
// held.  Times are medians of several rounds: the machines are shared.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "qelvm32.h"
#include "timing_win.h"

namespace {

using qelvm::bench::median;
using qelvm::bench::now;

void fail(const char *what, unsigned code) {
  std::fprintf(stderr, "fm_access_bench: %s failed (%u)\n", what, code);
  std::exit(1);
}

std::string g_dir;  // scratch directory
int g_rounds = 9;
std::vector<std::string> g_missed;  // targets not held
const char *g_only = nullptr;       // run only the patterns whose names hold it

std::string path(const char *name) { return g_dir + "\\" + name; }

// ---- Files and FileSpecs ----------------------------------------------------

void writeBytes(const std::string &name, const std::vector<VMByte> &bytes) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) fail("CreateFileA", GetLastError());
  DWORD put = 0;
  if (!WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr) || put != bytes.size())
    fail("WriteFile", GetLastError());
  CloseHandle(h);
}

std::vector<VMByte> patternBytes(std::size_t n) {
  std::vector<VMByte> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<VMByte>(i * 131 >> 3);
  return v;
}

// A native FileSpec of name, opened in mode (or created), with buffering as
// asked (all zero: none).
FileSpec openNative(const std::string &name, VMDWord mode, bool create, FMBufReqParms req) {
  FileSpec spec;
  FMWInitFS(&spec, name.c_str(), 0);
  VMError status = create ? FMOpenCreate(&spec) : FMOpen(&spec, mode);
  if (status) fail("FMOpen", status);
  if (req.writeSize || req.readSize) {
    if ((status = FMBufRequestBuffering(&spec, &req))) fail("FMBufRequestBuffering", status);
  }
  return spec;
}

constexpr FMBufReqParms kNoBuffers = {0, 0, 0, 0};

HANDLE openPlain(const std::string &name, bool write) {
  HANDLE h = CreateFileA(name.c_str(), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                         FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) fail("CreateFileA", GetLastError());
  return h;
}

// Record-aligned positions spread over a file, the same in every round.
std::vector<DWORD> randomPositions(DWORD fileSize, DWORD record, int count) {
  std::vector<DWORD> out(count);
  unsigned x = 12345;
  const DWORD records = fileSize / record;
  for (int i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = ((x >> 8) % records) * record;
  }
  return out;
}

// ---- The comparison ---------------------------------------------------------

// Runs ours and the peer's work `rounds` times each, interleaved (after one
// warm-up round of both), and prints the medians per unit of work and the
// median per-round ratio against the target (ratio <= target, or >= for
// `atLeast`, which compares speeds: the peer's time over ours).
void compare(const std::string &what, double units, const char *unit,
             const std::function<double()> &ours, const char *peerName,
             const std::function<double()> &peer, double target, bool atLeast = false) {
  if (g_only && what.find(g_only) == std::string::npos) return;
  std::vector<double> a, b, ratios;
  ours();
  peer();
  for (int r = 0; r < g_rounds; ++r) {
    const double ta = ours(), tb = peer();
    a.push_back(ta);
    b.push_back(tb);
    ratios.push_back(atLeast ? tb / ta : ta / tb);
  }
  const double ratio = median(ratios);
  const bool held = atLeast ? ratio >= target : ratio <= target;
  std::printf("%-58s %10.1f %s  %-26s %10.1f  %6.2f  %s %.2f %s\n", what.c_str(),
              median(a) * 1e9 / units, unit, peerName, median(b) * 1e9 / units, ratio,
              atLeast ? ">=" : "<=", target, held ? "held" : "NOT HELD");
  std::fflush(stdout);
  if (!held) g_missed.push_back(what);
}

// ---- Random transfers ---------------------------------------------------------

constexpr DWORD kRandomFile = 16u << 20;
constexpr int kRandomOps = 20000;
const FMBufReqParms kFourReadBuffers = {32768, 32768, 4, 0};

void randomReads(VMWord size) {
  const std::string file = path("random.bin");
  const std::vector<DWORD> at = randomPositions(kRandomFile, size, kRandomOps);
  std::vector<VMByte> out(size);
  auto fm = [&](FMBufReqParms req) {
    FileSpec spec = openNative(file, FM_MODE_READ, false, req);
    const double start = now();
    for (DWORD pos : at) {
      if (VMError s = FMSeek(&spec, pos)) fail("FMSeek", s);
      if (VMError s = FMRead(&spec, pos, size, out.data())) fail("FMRead", s);
    }
    const double t = now() - start;
    FMClose(&spec);
    return t;
  };
  auto crt = [&] {
    std::FILE *f = std::fopen(file.c_str(), "rb");
    const double start = now();
    for (DWORD pos : at) {
      std::fseek(f, static_cast<long>(pos), SEEK_SET);
      if (std::fread(out.data(), 1, size, f) != size) fail("fread", 0);
    }
    const double t = now() - start;
    std::fclose(f);
    return t;
  };
  auto plain = [&] {
    HANDLE h = openPlain(file, false);
    DWORD got;
    const double start = now();
    for (DWORD pos : at) {
      SetFilePointer(h, static_cast<LONG>(pos), nullptr, FILE_BEGIN);
      if (!ReadFile(h, out.data(), size, &got, nullptr) || got != size) fail("ReadFile", 0);
    }
    const double t = now() - start;
    CloseHandle(h);
    return t;
  };
  const std::string n = std::to_string(size) + " B";
  compare(
      "random FMSeek+FMRead, 4 x 32 KiB buffers, " + n, kRandomOps, "ns",
      [&] { return fm(kFourReadBuffers); }, "fseek+fread", crt, 1.0);
  compare(
      "random FMSeek+FMRead, unbuffered, " + n, kRandomOps, "ns", [&] { return fm(kNoBuffers); },
      "SetFilePointer+ReadFile", plain, 1.2);
}

void randomWrites(VMWord size) {
  const std::string file = path("random.bin");
  const std::vector<DWORD> at = randomPositions(kRandomFile, size, kRandomOps);
  const std::vector<VMByte> in = patternBytes(size);
  auto fm = [&](FMBufReqParms req) {
    FileSpec spec = openNative(file, FM_MODE_WRITE, false, req);
    const double start = now();
    for (DWORD pos : at) {
      if (VMError s = FMSeek(&spec, pos)) fail("FMSeek", s);
      if (VMError s = FMWrite(&spec, pos, size, in.data())) fail("FMWrite", s);
    }
    if (VMError s = FMFlush(&spec)) fail("FMFlush", s);
    const double t = now() - start;
    FMClose(&spec);
    return t;
  };
  auto crt = [&] {
    std::FILE *f = std::fopen(file.c_str(), "r+b");
    const double start = now();
    for (DWORD pos : at) {
      std::fseek(f, static_cast<long>(pos), SEEK_SET);
      if (std::fwrite(in.data(), 1, size, f) != size) fail("fwrite", 0);
    }
    std::fflush(f);
    const double t = now() - start;
    std::fclose(f);
    return t;
  };
  auto plain = [&] {
    HANDLE h = openPlain(file, true);
    DWORD put;
    const double start = now();
    for (DWORD pos : at) {
      SetFilePointer(h, static_cast<LONG>(pos), nullptr, FILE_BEGIN);
      if (!WriteFile(h, in.data(), size, &put, nullptr) || put != size) fail("WriteFile", 0);
    }
    const double t = now() - start;
    CloseHandle(h);
    return t;
  };
  const std::string n = std::to_string(size) + " B";
  compare(
      "random FMSeek+FMWrite, 4 x 32 KiB buffers, " + n, kRandomOps, "ns",
      [&] { return fm(kFourReadBuffers); }, "fseek+fwrite", crt, 1.0);
  compare(
      "random FMSeek+FMWrite, unbuffered, " + n, kRandomOps, "ns", [&] { return fm(kNoBuffers); },
      "SetFilePointer+WriteFile", plain, 1.2);
}

// ---- Sequential transfers ---------------------------------------------------------

constexpr DWORD kSequentialFile = 4u << 20;

void sequentialReads(VMWord size) {
  const std::string file = path("sequential.bin");
  const double records = kSequentialFile / size;
  std::vector<VMByte> out(size);
  auto fmRead = [&](FMBufReqParms req) {
    FileSpec spec = openNative(file, FM_MODE_READ, false, req);
    const double start = now();
    for (DWORD pos = 0; pos < kSequentialFile; pos += size)
      if (VMError s = FMRead(&spec, pos, size, out.data())) fail("FMRead", s);
    const double t = now() - start;
    FMClose(&spec);
    return t;
  };
  auto fmSeqRead = [&] {
    FileSpec spec = openNative(file, FM_MODE_READ, false, kFourReadBuffers);
    VMWord done = 0;
    const double start = now();
    for (DWORD pos = 0; pos < kSequentialFile; pos += size)
      if (VMError s = FMSeqRead(&spec, size, out.data(), &done)) fail("FMSeqRead", s);
    const double t = now() - start;
    FMClose(&spec);
    return t;
  };
  // The floor: the whole file in one ReadFile, then the records copied out
  // of memory one by one.
  std::vector<VMByte> whole(kSequentialFile);
  auto floor = [&] {
    HANDLE h = openPlain(file, false);
    DWORD got;
    const double start = now();
    if (!ReadFile(h, whole.data(), kSequentialFile, &got, nullptr)) fail("ReadFile", 0);
    for (DWORD pos = 0; pos < kSequentialFile; pos += size) {
      std::memcpy(out.data(), whole.data() + pos, size);
      asm volatile("" : : "r"(out.data()) : "memory");  // each copy happens
    }
    const double t = now() - start;
    CloseHandle(h);
    return t;
  };
  auto crt = [&] {
    std::FILE *f = std::fopen(file.c_str(), "rb");
    const double start = now();
    for (DWORD pos = 0; pos < kSequentialFile; pos += size)
      if (std::fread(out.data(), 1, size, f) != size) fail("fread", 0);
    const double t = now() - start;
    std::fclose(f);
    return t;
  };
  const std::string n = std::to_string(size) + " B";
  compare(
      "sequential FMSeqRead, 4 x 32 KiB buffers, " + n, records, "ns", fmSeqRead,
      "FMRead of the same records", [&] { return fmRead(kFourReadBuffers); }, 1.2);
  compare(
      "sequential FMRead, 4 x 32 KiB buffers, " + n, records, "ns",
      [&] { return fmRead(kFourReadBuffers); }, "the floor (one ReadFile)", floor, 1.25);
  if (size == 512) {
    const FMBufReqParms small = {4096, 4096, 4, 0};
    compare(
        "sequential FMRead, 4 x 4 KiB buffers, " + n, records, "ns", [&] { return fmRead(small); },
        "fread", crt, 1.0);
  }
}

void sequentialWrites(VMWord size) {
  const std::string file = path("written.bin");
  const double records = kSequentialFile / size;
  const std::vector<VMByte> in = patternBytes(kSequentialFile);
  auto fm = [&](bool seq) {
    FileSpec spec = openNative(file, FM_MODE_WRITE, true, kFourReadBuffers);
    VMWord done = 0;
    const double start = now();
    for (DWORD pos = 0; pos < kSequentialFile; pos += size) {
      VMError s = seq ? FMSeqWrite(&spec, size, in.data() + pos, &done)
                      : FMWrite(&spec, pos, size, in.data() + pos);
      if (s) fail("FMWrite", s);
    }
    if (VMError s = FMFlush(&spec)) fail("FMFlush", s);
    const double t = now() - start;
    FMClose(&spec);
    return t;
  };
  compare(
      "sequential FMSeqWrite, 32 KiB write buffer, " + std::to_string(size) + " B", records, "ns",
      [&] { return fm(true); }, "FMWrite of the same records", [&] { return fm(false); }, 1.2);
}

// ---- Buffer hits, seeks -----------------------------------------------------------

void bufferHits() {
  const std::string file = path("random.bin");
  constexpr int kHits = 200000;
  VMByte out[16];
  // Every buffer filled once (1,024 bytes each, 4 MiB in all), then hits
  // in the buffer filled last but one, which a scan from the last finds
  // late when there are many.
  auto hits = [&](VMWord count) {
    const FMBufReqParms req = {0, 1024, count, 0};
    FileSpec spec = openNative(file, FM_MODE_READ, false, req);
    for (VMWord i = 0; i < count; ++i)
      if (VMError s = FMRead(&spec, i * 1024u, 16, out)) fail("FMRead", s);
    const DWORD at = 1024u * (count / 2);
    const double start = now();
    for (int i = 0; i < kHits; ++i)
      if (VMError s = FMRead(&spec, at + (i & 63) * 16, 16, out)) fail("FMRead", s);
    const double t = now() - start;
    FMClose(&spec);
    return t;
  };
  compare(
      "a 16 B buffer hit among 3,636 read buffers", kHits, "ns", [&] { return hits(3636); },
      "among 4 read buffers", [&] { return hits(4); }, 2.0);
}

void seeks() {
  const std::string file = path("random.bin");
  const std::vector<DWORD> at = randomPositions(kRandomFile, 64, kRandomOps);
  auto fm = [&] {
    FileSpec spec = openNative(file, FM_MODE_READ, false, kNoBuffers);
    const double start = now();
    for (DWORD pos : at)
      if (VMError s = FMSeek(&spec, pos)) fail("FMSeek", s);
    const double t = now() - start;
    FMClose(&spec);
    return t;
  };
  auto plain = [&] {
    HANDLE h = openPlain(file, false);
    const double start = now();
    for (DWORD pos : at) SetFilePointer(h, static_cast<LONG>(pos), nullptr, FILE_BEGIN);
    const double t = now() - start;
    CloseHandle(h);
    return t;
  };
  compare("FMSeek on a file no other may write", kRandomOps, "ns", fm, "SetFilePointer(FILE_BEGIN)",
          plain, 1.2);
}

// ---- Whole files ------------------------------------------------------------------

// Each side copies onto destinations of its own, so that neither meets
// what the other left there: new files (removed before the round, untimed),
// then existing ones, its own copies of the round before: FMCopy's carry
// the source's stamp rounded to 2 seconds and a creation time of their
// own, so their facts differ from the source's.  The last pattern gives
// both sides destinations that CopyFileA has just made of the sources:
// every time is copied there, so length and times agree with the
// source's, and FMCopy must ask both files' identities (an open of each)
// to tell two files from one under two names.
void copies(DWORD bytes, int files) {
  const std::vector<VMByte> content = patternBytes(bytes);
  std::vector<std::string> srcs, ours, theirs;
  for (int i = 0; i < files; ++i) {
    const std::string stem = "c" + std::to_string(i);
    srcs.push_back(path((stem + ".src").c_str()));
    ours.push_back(path((stem + ".fm").c_str()));
    theirs.push_back(path((stem + ".plain").c_str()));
    writeBytes(srcs.back(), content);
    writeBytes(ours.back(), {1, 2, 3});  // existing, different destinations
    writeBytes(theirs.back(), {1, 2, 3});
  }
  // What each round's destinations are before it (made untimed).
  enum class Onto { kExisting, kTwins, kNew };
  const auto prepare = [&](Onto onto, const std::vector<std::string> &dsts) {
    for (int i = 0; i < files; ++i) {
      if (onto == Onto::kNew) DeleteFileA(dsts[i].c_str());
      if (onto == Onto::kTwins && !CopyFileA(srcs[i].c_str(), dsts[i].c_str(), FALSE))
        fail("CopyFileA", GetLastError());
    }
  };
  const auto fm = [&](Onto onto) {
    return [&, onto] {
      prepare(onto, ours);
      const double start = now();
      for (int i = 0; i < files; ++i) {
        FileSpec src, dst;
        FMWInitFS(&src, srcs[i].c_str(), 0);
        FMWInitFS(&dst, ours[i].c_str(), 0);
        if (VMError s = FMCopy(&src, &dst)) fail("FMCopy", s);
      }
      return now() - start;
    };
  };
  const auto plain = [&](Onto onto) {
    return [&, onto] {
      prepare(onto, theirs);
      const double start = now();
      for (int i = 0; i < files; ++i)
        if (!CopyFileA(srcs[i].c_str(), theirs[i].c_str(), FALSE))
          fail("CopyFileA", GetLastError());
      return now() - start;
    };
  };
  const std::string size = std::to_string(bytes >> 10) + " KiB";
  compare("FMCopy of " + size + " onto a new file (speed)", files, "ns", fm(Onto::kNew),
          "CopyFileA", plain(Onto::kNew), 1.0, true);
  compare("FMCopy of " + size + " onto an existing file (speed)", files, "ns", fm(Onto::kExisting),
          "CopyFileA", plain(Onto::kExisting), 1.0, true);
  compare("FMCopy of " + size + " onto CopyFileA's copy of it (speed)", files, "ns",
          fm(Onto::kTwins), "CopyFileA", plain(Onto::kTwins), 1.0, true);
  for (int i = 0; i < files; ++i) {
    DeleteFileA(srcs[i].c_str());
    DeleteFileA(ours[i].c_str());
    DeleteFileA(theirs[i].c_str());
  }
}

void sameFiles() {
  const std::string a = path("same-a.bin"), b = path("same-b.bin");
  writeBytes(a, patternBytes(1000));
  writeBytes(b, patternBytes(2000));
  constexpr int kTests = 2000;
  auto fm = [&] {
    FileSpec x, y;
    FMWInitFS(&x, a.c_str(), 0);
    FMWInitFS(&y, b.c_str(), 0);
    const double start = now();
    for (int i = 0; i < kTests; ++i)
      if (FMSameFile(&x, &y)) fail("FMSameFile", 1);
    return now() - start;
  };
  auto plain = [&] {
    WIN32_FILE_ATTRIBUTE_DATA da, db;
    const double start = now();
    for (int i = 0; i < kTests; ++i) {
      if (!GetFileAttributesExA(a.c_str(), GetFileExInfoStandard, &da) ||
          !GetFileAttributesExA(b.c_str(), GetFileExInfoStandard, &db))
        fail("GetFileAttributesExA", GetLastError());
    }
    return now() - start;
  };
  compare("FMSameFile of two files of different lengths", kTests, "ns", fm,
          "two GetFileAttributesExA", plain, 2.0);
  DeleteFileA(a.c_str());
  DeleteFileA(b.c_str());
}

// ---- Memory files -------------------------------------------------------------------

VMShort g_memId = -1;

// Appends 64-byte records to a new memory file (its default 512-byte write
// buffer) until it holds mebibytes; the time of the whole build.
double memoryAppend(DWORD mebibytes) {
  static const std::vector<VMByte> record = patternBytes(64);
  FileSpec spec;
  if (VMError s = FMCreateSpec(&spec, g_memId, 0, "bench", 0)) fail("FMCreateSpec", s);
  if (VMError s = FMOpenCreate(&spec)) fail("FMOpenCreate", s);
  VMWord done = 0;
  const DWORD records = (mebibytes << 20) / 64;
  const double start = now();
  for (DWORD i = 0; i < records; ++i)
    if (VMError s = FMSeqWrite(&spec, 64, record.data(), &done)) fail("FMSeqWrite", s);
  if (VMError s = FMFlush(&spec)) fail("FMFlush", s);
  const double t = now() - start;
  FMDelete(&spec);
  return t;
}

void memoryFiles() {
  if (VMError s = MFInstallSFM(&g_memId)) fail("MFInstallSFM", s);
  // The cost per record, the whole build of the file included.
  constexpr DWORD kSmall = 1, kLarge = 100;
  compare(
      "memory file: appending 64 B records up to 100 MiB", (kLarge << 20) / 64.0, "ns",
      [&] { return memoryAppend(kLarge); }, "up to 1 MiB",
      [&] { return memoryAppend(kSmall) * kLarge; }, 1.5);

  const std::string file = path("written.bin");
  const std::vector<VMByte> record = patternBytes(64);
  constexpr DWORD kAppended = 16;
  auto native = [&] {
    const FMBufReqParms req = {512, 0, 0, 0};  // the memory files' default
    FileSpec spec = openNative(file, FM_MODE_WRITE, true, req);
    VMWord done = 0;
    const double start = now();
    for (DWORD i = 0; i < (kAppended << 20) / 64; ++i)
      if (VMError s = FMSeqWrite(&spec, 64, record.data(), &done)) fail("FMSeqWrite", s);
    if (VMError s = FMFlush(&spec)) fail("FMFlush", s);
    const double t = now() - start;
    FMClose(&spec);
    return t;
  };
  compare(
      "memory file: appending 64 B records up to 16 MiB", (kAppended << 20) / 64.0, "ns",
      [&] { return memoryAppend(kAppended); }, "native FMSeqWrite, 512 B buffer", native, 1.0);

  // Reads of a 16 MiB memory file against a native file's buffered reads.
  constexpr DWORD kRead = 16u << 20;
  const std::vector<VMByte> content = patternBytes(kRead);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, kRead);
  std::memcpy(GlobalLock(block), content.data(), kRead);
  GlobalUnlock(block);
  writeBytes(file, content);
  std::vector<VMByte> out(64);
  auto memory = [&](bool seq) {
    FileSpec spec;
    if (VMError s = FMCreateSpec(&spec, g_memId, 0, "bench", block)) fail("FMCreateSpec", s);
    if (VMError s = FMOpen(&spec, FM_MODE_READ)) fail("FMOpen", s);
    VMWord done = 0;
    const double start = now();
    for (DWORD pos = 0; pos < kRead; pos += 64) {
      VMError s =
          seq ? FMSeqRead(&spec, 64, out.data(), &done) : FMRead(&spec, pos, 64, out.data());
      if (s) fail("FMRead", s);
    }
    const double t = now() - start;
    FMClose(&spec);
    return t;
  };
  auto nativeRead = [&] {
    FileSpec spec = openNative(file, FM_MODE_READ, false, kFourReadBuffers);
    const double start = now();
    for (DWORD pos = 0; pos < kRead; pos += 64)
      if (VMError s = FMRead(&spec, pos, 64, out.data())) fail("FMRead", s);
    const double t = now() - start;
    FMClose(&spec);
    return t;
  };
  compare(
      "memory file of 16 MiB: FMSeqRead of 64 B records", kRead / 64.0, "ns",
      [&] { return memory(true); }, "native FMRead, 4 x 32 KiB buffers", nativeRead, 1.0);
  compare(
      "memory file of 16 MiB: FMRead of 64 B records", kRead / 64.0, "ns",
      [&] { return memory(false); }, "native FMRead, 4 x 32 KiB buffers", nativeRead, 1.0);
  GlobalFree(block);
  MFUninstallSFM();
}

}  // namespace

int main(int argc, char **argv) {
  bool quick = false, memory = true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--quick")) quick = true;
    else if (!std::strcmp(argv[i], "--no-memory")) memory = false;
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) g_only = argv[++i];
    else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) g_rounds = std::atoi(argv[++i]);
  }
  if (quick) g_rounds = 1;
  char temp[MAX_PATH];
  if (!GetTempPathA(sizeof temp, temp)) fail("GetTempPathA", GetLastError());
  g_dir = std::string(temp) + "qelvm-access-bench-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(g_dir.c_str(), nullptr);
  writeBytes(path("random.bin"), patternBytes(kRandomFile));
  writeBytes(path("sequential.bin"), patternBytes(kSequentialFile));

  std::printf(
      "%d rounds, medians per operation (record, copy, test); ratio = median of the\n"
      "per-round ratios ours / peer (for speeds: peer's time / ours)\n",
      g_rounds);
  std::printf("%-58s %13s  %-26s %10s  %6s\n", "pattern", "ours", "peer", "peer", "ratio");
  for (VMWord size : {VMWord(16), VMWord(64), VMWord(512)}) randomReads(size);
  for (VMWord size : {VMWord(16), VMWord(64), VMWord(512)}) randomWrites(size);
  writeBytes(path("random.bin"), patternBytes(kRandomFile));  // as it was
  for (VMWord size : {VMWord(16), VMWord(64), VMWord(512)}) sequentialReads(size);
  sequentialWrites(64);
  bufferHits();
  seeks();
  copies(4096, quick ? 20 : 100);
  copies(1u << 20, quick ? 5 : 20);
  sameFiles();
  if (memory) memoryFiles();

  for (const char *name : {"random.bin", "sequential.bin", "written.bin"})
    DeleteFileA(path(name).c_str());
  RemoveDirectoryA(g_dir.c_str());
  std::printf("\nfile manager targets not held: ");
  if (g_missed.empty()) std::printf("none\n");
  for (std::size_t i = 0; i < g_missed.size(); ++i)
    std::printf("%s%s", g_missed[i].c_str(), i + 1 < g_missed.size() ? "; " : "\n");
  return 0;
}
