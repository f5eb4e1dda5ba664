// Differential soak of the file manager: a seeded random sequence of
// operations on one file (native, or a memory file), each checked at once
// against a plain model of the file's bytes, length and position and of
// the status word the operation must return.
//
// The model knows what a host can know: the bytes it wrote, the lengths it
// set, the buffering it asked for (which decides, for instance, whether a
// read across the end reports VME_EOF or VME_TRANSFER).  After every flush and
// every close the file's bytes are also read behind the library's back (the
// disk file, the memory block) and compared whole.
//
// On a mismatch the seed is printed with the shortest prefix of the
// sequence that still fails when followed by a flush and a full
// comparison, and the operations of that prefix.
//
//   REL_SOAK_OPS=N    operations per file kind (default: the short run)
//   REL_SOAK_SEED=S   first seed (default 1); REL_SOAK_SEEDS=K seeds in turn
//
//   1. Random numbers and operations
//   2. The model
//   3. The file under test
//   4. One run, the shrinking of a failure
//   5. The tests
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"

namespace {

// ---- 1. Random numbers and operations -------------------------------------------

struct Rng {
  unsigned long long s;
  unsigned next() {  // splitmix64, high half
    unsigned long long z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<unsigned>((z ^ (z >> 31)) >> 32);
  }
  unsigned below(unsigned n) { return n ? next() % n : 0; }
  bool chance(unsigned percent) { return below(100) < percent; }
};

enum class Kind { kNative, kMemory };

enum OpType {
  kWrite,
  kRead,
  kSeqRead,
  kSeqWrite,
  kSeek,
  kSetEOF,
  kGetEOF,
  kFlush,
  kBuffering,
  kReopen,
  kDetach,
  kAttach
};
const char *const kOpNames[] = {"FMWrite",      "FMRead",  "FMSeqRead",
                                "FMSeqWrite",   "FMSeek",  "FMSetEOF",
                                "FMGetEOF",     "FMFlush", "FMBufRequestBuffering",
                                "close+FMOpen", "detach",  "attach"};

struct Op {
  OpType type;
  VMDWord pos = 0;      // position, new length
  VMDWord count = 0;    // byte count (16-bit), reopen mode
  FMBufReqParms req{};  // kBuffering
  unsigned fill = 0;    // seed of the bytes written
};

std::string describe(const Op &op) {
  char text[160];
  switch (op.type) {
    case kWrite:
    case kRead:
      std::snprintf(text, sizeof text, "%s(pos %lu, count %lu)", kOpNames[op.type],
                    static_cast<unsigned long>(op.pos), static_cast<unsigned long>(op.count));
      break;
    case kSeqRead:
    case kSeqWrite:
      std::snprintf(text, sizeof text, "%s(count %lu)", kOpNames[op.type],
                    static_cast<unsigned long>(op.count));
      break;
    case kSeek:
    case kSetEOF:
      std::snprintf(text, sizeof text, "%s(%lu)", kOpNames[op.type],
                    static_cast<unsigned long>(op.pos));
      break;
    case kBuffering:
      std::snprintf(text, sizeof text, "%s(write %lu, read %lu x %u, reserved %lu)",
                    kOpNames[op.type], static_cast<unsigned long>(op.req.writeSize),
                    static_cast<unsigned long>(op.req.readSize), op.req.readCount,
                    static_cast<unsigned long>(op.req.reserved));
      break;
    case kReopen:
      std::snprintf(text, sizeof text, "close, FMOpen(mode %lu)",
                    static_cast<unsigned long>(op.count));
      break;
    default: std::snprintf(text, sizeof text, "%s", kOpNames[op.type]);
  }
  return text;
}

// ---- 2. The model -----------------------------------------------------------------------

// Files stay below this, so that whole comparisons stay cheap.
constexpr VMDWord kMaxLength = 160 * 1024;

struct Model {
  Kind kind = Kind::kNative;
  std::vector<unsigned char> bytes;  // the file's content
  std::vector<unsigned char> known;  // 0 where the content is not defined
  VMDWord pos = 0;                   // curPos
  bool detached = false;
  // The buffering the host asked for: whether the file has a block, the
  // request it was made from, and the sizes in force (0 = none).
  bool hasBlock = false;
  FMBufReqParms request{};
  VMDWord readSize = 0, writeSize = 0;

  VMDWord length() const { return static_cast<VMDWord>(bytes.size()); }

  // Grows the content to n bytes: a native file reads zeros there, a
  // memory block's new bytes are not cleared.
  void grow(VMDWord n) {
    if (n <= length()) return;
    bytes.resize(n, 0);
    known.resize(n, kind == Kind::kNative ? 1 : 0);
  }

  // The state right after an open: position 0, detached mode cleared, the
  // block a file system's defaults make (memory files: a 512-byte write
  // buffer; native files: none).
  void opened() {
    pos = 0;
    detached = false;
    request = FMBufReqParms{};
    hasBlock = kind == Kind::kMemory;
    writeSize = kind == Kind::kMemory ? 512 : 0;
    readSize = 0;
  }
};

bool sameRequest(const FMBufReqParms &a, const FMBufReqParms &b) {
  return a.writeSize == b.writeSize && a.readSize == b.readSize && a.readCount == b.readCount &&
         a.reserved == b.reserved;
}

Op generate(Rng &r, const Model &m) {
  Op op;
  const VMDWord len = m.length();
  auto count = [&]() -> VMDWord {
    unsigned k = r.below(100);
    if (k < 3) return 0;
    if (k < 45) return 1 + r.below(64);
    if (k < 80) return 1 + r.below(1024);
    if (k < 98) return 1 + r.below(8192);
    return 65535 - r.below(3);
  };
  auto somewhere = [&](VMDWord slack) -> VMDWord {
    if (r.chance(5)) return len;
    return r.below(len + slack + 1);
  };
  auto sizeOf = [&]() -> VMDWord {
    static const VMDWord kSizes[] = {0, 1, 2, 17, 64, 511, 512, 513, 4096, 65535, 70000};
    return r.chance(30) ? 1 + r.below(9000) : kSizes[r.below(11)];
  };
  unsigned k = r.below(100);
  op.fill = r.next();
  if (k < 24) {
    op.type = kWrite;
    op.count = count();
    op.pos = somewhere(3000);
    if (op.pos + op.count > kMaxLength) {
      op.pos = r.below(len ? len : 1) / 2;
      op.count = r.below(2048);
    }
  } else if (k < 48) {
    op.type = kRead;
    op.count = count();
    op.pos = somewhere(200);
  } else if (k < 56) {
    op.type = kSeqRead;
    op.count = count();
  } else if (k < 63) {
    op.type = kSeqWrite;
    op.count = count();
    if (m.pos + op.count > kMaxLength) op.count = 0;
  } else if (k < 69) {
    op.type = kSeek;
    op.pos = somewhere(20);
  } else if (k < 75) {
    op.type = kSetEOF;
    op.pos = r.chance(50) ? r.below(len + 1) : len + r.below(6000);
    if (op.pos > kMaxLength) op.pos = r.below(kMaxLength / 4);
  } else if (k < 80) {
    op.type = kGetEOF;
  } else if (k < 85) {
    op.type = kFlush;
  } else if (k < 91) {
    op.type = kBuffering;
    if (m.hasBlock && r.chance(15)) {
      op.req = m.request;  // the same request again keeps the block
    } else {
      op.req.writeSize = sizeOf();
      op.req.readSize = sizeOf();
      op.req.readCount = static_cast<VMWord>(r.below(6));
      op.req.reserved = r.chance(10) ? r.next() : 0;
    }
  } else if (k < 95) {
    op.type = kReopen;
    op.count = r.chance(50) ? FM_MODE_WRITE : FM_MODE_SHAREWRITE;
  } else if (m.kind == Kind::kNative) {
    op.type = m.detached ? kAttach : kDetach;
  } else {
    op.type = kGetEOF;
  }
  return op;
}

// ---- 3. The file under test ----------------------------------------------------------

class Subject {
 public:
  Subject(Kind kind, const std::string &path) : kind_(kind), path_(path) {}
  ~Subject() { finish(); }

  // A new, empty file, open for writing.
  VMError start() {
    std::memset(&spec_, 0xa5, sizeof spec_);
    if (kind_ == Kind::kNative) {
      DeleteFileA(path_.c_str());
      FMWInitFS(&spec_, path_.c_str(), 0);
      return FMOpenCreate(&spec_);
    }
    if (VMError st = MFInstallSFM(&id_)) return st;
    installed_ = true;
    if (VMError st = FMCreateSpec(&spec_, id_, 0, "soak", 0)) return st;
    return FMOpenCreate(&spec_);
  }

  void finish() {
    if (!started()) return;
    FMClose(&spec_);
    if (kind_ == Kind::kNative) {
      DeleteFileA(path_.c_str());
    } else {
      FMDelete(&spec_);
      MFUninstallSFM();
      installed_ = false;
    }
    spec_.fsId = -1;
  }

  FileSpec *spec() { return &spec_; }

  // The bytes behind the library's back: the disk file, or the memory block.
  bool content(std::vector<unsigned char> &out) const {
    out.clear();
    if (kind_ == Kind::kNative) {
      HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) return false;
      out.resize(GetFileSize(h, nullptr));
      DWORD got = 0;
      bool ok =
          out.empty() || (ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) &&
                          got == out.size());
      CloseHandle(h);
      return ok;
    }
    HGLOBAL block = reinterpret_cast<HGLOBAL>(static_cast<ULONG_PTR>(MF_FIELDS(&spec_)->memHandle));
    if (!block) return true;
    VMDWord n = MF_FIELDS(&spec_)->memLength;
    if (n == 0) return true;
    const unsigned char *p = static_cast<const unsigned char *>(GlobalLock(block));
    if (!p) return false;
    out.assign(p, p + n);
    GlobalUnlock(block);
    return true;
  }

  // A memory file whose block is empty cannot be opened again; the host
  // frees that block and makes a new file.
  VMError recreateEmpty() {
    if (HGLOBAL old = static_cast<HGLOBAL>(MFHandle(&spec_))) GlobalFree(old);
    MF_FIELDS(&spec_)->memHandle = 0;
    return FMOpenCreate(&spec_);
  }

 private:
  bool started() const { return installed_ || kind_ == Kind::kNative; }

  Kind kind_;
  std::string path_;
  FileSpec spec_{};
  VMShort id_ = -1;
  bool installed_ = false;
};

// ---- 4. One run --------------------------------------------------------------------------

struct Outcome {
  long failedAt = -1;  // index of the operation that failed, -1: none
  std::string what;
};

// What an operation may return and where it leaves the position.
struct Expect {
  VMError status[2] = {VME_OK, VME_OK};
  int statuses = 1;
  VMDWord pos[2] = {0, 0};
  int positions = 1;
  // Read: bytes [from, to) of the file must be at the start of the buffer.
  VMDWord from = 0, to = 0;
  bool done = false;  // *done must equal doneValue
  VMWord doneValue = 0;

  void one(VMError st, VMDWord p) { status[0] = st, statuses = 1, pos[0] = p, positions = 1; }
  bool statusOk(VMError st) const { return st == status[0] || (statuses > 1 && st == status[1]); }
  bool posOk(VMDWord p) const { return p == pos[0] || (positions > 1 && p == pos[1]); }
};

// The model's read of count bytes at pos (FMRead), updating the model's
// position; `before` is where curPos stands when the read itself starts.
Expect predictRead(Model &m, VMDWord pos, VMDWord count, VMDWord before) {
  Expect e;
  const VMDWord len = m.length();
  const bool native = m.kind == Kind::kNative;
  const bool viaBuffers = m.readSize && count && count < m.readSize;
  const VMDWord end = pos + count;
  if (count == 0) {
    // A native read that delivers nothing is a transfer failure; a memory
    // file copies nothing within its length.
    if (native) e.one(VME_TRANSFER, before);
    else if (pos <= len) e.one(VME_OK, pos);
    else e.one(VME_EOF, before);
  } else if (end <= len) {
    e.one(VME_OK, end);
    e.from = pos, e.to = end;
  } else if (pos < len) {
    // Across the end: the bytes up to the end are delivered, except from
    // an unbuffered memory file, which refuses the whole transfer.
    if (native) {
      e.one(VME_TRANSFER, len);
      if (viaBuffers) e.status[1] = VME_EOF, e.statuses = 2;
      e.from = pos, e.to = len;
    } else if (viaBuffers) {
      e.one(VME_EOF, len);
      e.from = pos, e.to = len;
    } else {
      e.one(VME_EOF, before);
    }
  } else {
    // At or past the end: nothing to deliver.
    if (native) e.one(VME_TRANSFER, before);
    else if (viaBuffers && pos == len) e.one(VME_EOF, pos);
    else e.one(VME_EOF, before);
  }
  m.pos = e.pos[0];
  return e;
}

void predictWrite(Model &m, VMDWord pos, VMDWord count, const std::vector<unsigned char> &data,
                  Expect &e) {
  // A memory file grows (uncleared) to the write's position even for 0
  // bytes: the write core sets the length before it writes.  A native
  // write of nothing changes nothing.
  if (count) {
    m.grow(pos);
    m.grow(pos + count);
    std::memcpy(&m.bytes[pos], data.data(), count);
    std::memset(&m.known[pos], 1, count);
  } else if (m.kind == Kind::kMemory) {
    m.grow(pos);
  }
  m.pos = pos + count;
  e.one(VME_OK, m.pos);
}

class Soak {
 public:
  Soak(Kind kind, const std::string &path) : kind_(kind), path_(path) {}

  // Runs operations [0, limit) of the sequence of `seed`.  With
  // finalCheck, a flush and a whole comparison follow the last one.  The
  // operations run are appended to `log` when given.
  Outcome run(unsigned long long seed, long limit, bool finalCheck,
              std::vector<std::string> *log = nullptr) {
    Outcome out;
    Subject file(kind_, path_);
    Model m;
    m.kind = kind_;
    m.opened();
    if (VMError st = file.start()) {
      out.failedAt = 0;
      out.what = "the file cannot be made: status " + std::to_string(st);
      return out;
    }
    Rng r{seed};
    for (long i = 0; i < limit; ++i) {
      Op op = generate(r, m);
      if (log) log->push_back(describe(op));
      std::string why = step(file, m, op);
      if (!why.empty()) {
        out.failedAt = i;
        out.what = describe(op) + ": " + why;
        return out;
      }
    }
    if (finalCheck) {
      std::string why = check(file, m, "final FMFlush");
      if (!why.empty()) {
        out.failedAt = limit;
        out.what = why;
      }
    }
    return out;
  }

 private:
  // A flush, then the whole file compared behind the library's back.
  std::string check(Subject &file, Model &m, const char *what) {
    VMError st = FMFlush(file.spec());
    if (st) return std::string(what) + " returned " + hex(st);
    return compareContent(file, m);
  }

  std::string compareContent(Subject &file, const Model &m) {
    std::vector<unsigned char> got;
    if (!file.content(got)) return "the file's content cannot be read";
    if (got.size() != m.length())
      return "the file holds " + std::to_string(got.size()) + " bytes, the model " +
             std::to_string(m.length());
    for (VMDWord i = 0; i < m.length(); ++i)
      if (m.known[i] && got[i] != m.bytes[i])
        return "byte " + std::to_string(i) + " of the file is " + hex(got[i]) + ", the model's " +
               hex(m.bytes[i]);
    return "";
  }

  static std::string hex(unsigned v) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%x", v);
    return t;
  }

  std::string step(Subject &file, Model &m, const Op &op) {
    FileSpec *f = file.spec();
    Expect e;
    VMError st = VME_OK;
    VMWord done = 0xa5a5;
    std::vector<unsigned char> data, buf;
    auto bytesOf = [&](VMDWord n) {
      data.resize(n);
      Rng fill{op.fill};
      for (VMDWord i = 0; i < n; ++i) data[i] = static_cast<unsigned char>(fill.next());
    };
    VMDWord readPos = 0;
    switch (op.type) {
      case kWrite:
        bytesOf(op.count);
        st = FMWrite(f, op.pos, static_cast<VMWord>(op.count), data.data());
        predictWrite(m, op.pos, op.count, data, e);
        break;
      case kSeqWrite: {
        bytesOf(op.count);
        VMDWord at = m.pos;
        st = FMSeqWrite(f, static_cast<VMWord>(op.count), data.data(), &done);
        predictWrite(m, at, op.count, data, e);
        e.done = true, e.doneValue = static_cast<VMWord>(op.count);
        break;
      }
      case kRead:
        buf.assign(op.count ? op.count : 1, 0xa5);
        st = FMRead(f, op.pos, static_cast<VMWord>(op.count), buf.data());
        e = predictRead(m, op.pos, op.count, m.pos);
        readPos = op.pos;
        break;
      case kSeqRead: {
        buf.assign(op.count ? op.count : 1, 0xa5);
        st = FMSeqRead(f, static_cast<VMWord>(op.count), buf.data(), &done);
        // The length query first leaves curPos at the end.
        VMDWord start = m.pos, avail = m.length() - start;
        if (avail == 0) {
          m.pos = m.length();
          e.one(VME_EOF, m.pos);
          done = 0xa5a5;  // not written
          e.done = true, e.doneValue = 0xa5a5;
        } else {
          VMDWord n = avail < op.count ? avail : op.count;
          e = predictRead(m, start, n, m.length());
          e.done = true;
          e.doneValue = static_cast<VMWord>(e.status[0] == VME_OK ? n : 0);
          if (e.statuses > 1) e.doneValue = 0;
          readPos = start;
        }
        break;
      }
      case kSeek:
        st = FMSeek(f, op.pos);
        if (op.pos > m.length()) e.one(VME_TRANSFER, m.length());
        else e.one(VME_OK, op.pos);
        m.pos = e.pos[0];
        break;
      case kGetEOF: {
        VMDWord len = FMGetEOF(f);
        if (len != m.length())
          return "length " + std::to_string(len) + ", the model's " + std::to_string(m.length());
        m.pos = m.length();
        e.one(VME_OK, m.pos);
        break;
      }
      case kSetEOF:
        st = FMSetEOF(f, op.pos);
        if (op.pos < m.length()) {
          m.bytes.resize(op.pos);
          m.known.resize(op.pos);
        } else if (op.pos > m.length()) {
          m.grow(op.pos);
          // A native file is extended by writing a space as its last byte.
          if (m.kind == Kind::kNative) m.bytes[op.pos - 1] = ' ';
        }
        m.pos = op.pos;
        e.one(VME_OK, m.pos);
        break;
      case kFlush: {
        st = FMFlush(f);
        e.one(VME_OK, m.pos);
        if (st == VME_OK) {
          std::string why = compareContent(file, m);
          if (!why.empty()) return "after the flush: " + why;
        }
        break;
      }
      case kBuffering: {
        st = FMBufRequestBuffering(f, &op.req);
        if (!(m.hasBlock && sameRequest(op.req, m.request))) {
          m.hasBlock = true;
          m.request = op.req;
          m.writeSize = op.req.writeSize > 65535 ? 65535 : op.req.writeSize;
          m.readSize = op.req.readSize > 65535 ? 65535 : op.req.readSize;
        }
        e.one(VME_OK, m.pos);
        break;
      }
      case kReopen: {
        FMClose(f);
        std::string why = compareContent(file, m);
        if (!why.empty()) return "after the close: " + why;
        st = FMOpen(f, op.count);
        m.opened();
        e.one(VME_OK, 0);
        if (m.kind == Kind::kMemory && m.length() == 0) {
          // An empty block counts as discarded: it cannot be opened.
          if (st != VME_OPEN) return "reopening an empty memory file returned " + hex(st);
          st = file.recreateEmpty();
        }
        break;
      }
      case kDetach:
        f->flags |= FSF_DETACHED;
        st = FMFlush(f);  // lets go of the handle at once
        m.detached = true;
        e.one(VME_OK, m.pos);
        if (f->osHandle != 0) return "a detached file still holds its handle after FMFlush";
        break;
      case kAttach:
        f->flags &= ~FSF_DETACHED;
        m.detached = false;
        e.one(VME_OK, m.pos);
        break;
    }
    if (!e.statusOk(st)) {
      std::string want = hex(e.status[0]);
      if (e.statuses > 1) want += " or " + hex(e.status[1]);
      return "returned " + hex(st) + ", the model expects " + want;
    }
    VMDWord at = FMTell(f);
    if (!e.posOk(at))
      return "curPos " + std::to_string(at) + ", the model's " + std::to_string(e.pos[0]);
    // The length after every operation (FMGetEOF moves curPos to the end;
    // the host puts it back through the record's field).
    VMDWord len = FMGetEOF(f);
    f->curPos = at;
    if (len != m.length())
      return "then FMGetEOF gave " + std::to_string(len) + ", the model's length " +
             std::to_string(m.length());
    ++tally[st == VME_OK ? 0 : st == VME_EOF ? 1 : st == VME_TRANSFER ? 2 : 3];
    if (e.done && done != e.doneValue)
      return "count done " + std::to_string(done) + ", the model's " + std::to_string(e.doneValue);
    for (VMDWord i = e.from; i < e.to; ++i) {
      unsigned char got = buf[i - readPos];
      if (m.known[i] && got != m.bytes[i])
        return "byte " + std::to_string(i) + " read as " + hex(got) + ", the model's " +
               hex(m.bytes[i]);
    }
    return "";
  }

  Kind kind_;
  std::string path_;

 public:
  // Operations checked by status: 0, 98, VME_TRANSFER, other.
  long tally[4] = {0, 0, 0, 0};
};

// Runs `ops` operations for each seed; on a failure prints the seed, the
// shortest failing prefix found and its operations.  Returns the number of
// operations checked.
long soak(Kind kind, const std::string &path, unsigned long long seed, long ops, long tally[4]) {
  Soak s(kind, path);
  Outcome o = s.run(seed, ops, true);
  for (int i = 0; i < 4; ++i) tally[i] += s.tally[i];
  if (o.failedAt < 0) return ops;
  // Shortest prefix that fails when followed by a flush and a comparison:
  // the prefix up to the failed operation does; search below it.
  long lo = 0, hi = o.failedAt + 1;
  Outcome best = o;
  while (lo + 1 < hi) {
    long mid = lo + (hi - lo) / 2;
    Outcome t = s.run(seed, mid, true);
    if (t.failedAt >= 0) {
      hi = mid;
      best = t;
    } else {
      lo = mid;
    }
  }
  std::vector<std::string> log;
  s.run(seed, hi, false, &log);
  std::string listing;
  std::size_t first = log.size() > 60 ? log.size() - 60 : 0;
  if (first) listing += "  ... " + std::to_string(first) + " operations before these\n";
  for (std::size_t i = first; i < log.size(); ++i)
    listing += "  " + std::to_string(i) + ": " + log[i] + "\n";
  ADD_FAILURE() << (kind == Kind::kNative ? "native file" : "memory file") << ", seed " << seed
                << ": operation " << o.failedAt << " failed: " << o.what
                << "\nshortest failing prefix: " << hi << " operations (then: " << best.what
                << ")\n"
                << listing << "reproduce: REL_SOAK_SEED=" << seed << " REL_SOAK_OPS=" << hi;
  return o.failedAt;
}

// ---- 5. The tests ------------------------------------------------------------------------------

long envOr(const char *name, long fallback) {
  const char *v = std::getenv(name);
  return v && *v ? std::atol(v) : fallback;
}

std::string scratchFile(const char *name) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  return std::string(temp) + "qelvm-soak-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

void soakKind(Kind kind, const char *label, long shortOps) {
  long ops = envOr("REL_SOAK_OPS", shortOps);
  unsigned long long seed = static_cast<unsigned long long>(envOr("REL_SOAK_SEED", 1));
  long seeds = envOr("REL_SOAK_SEEDS", 1);
  std::string path = scratchFile(label);
  long checked = 0, tally[4] = {0, 0, 0, 0};
  for (long i = 0; i < seeds && !::testing::Test::HasFailure(); ++i)
    checked += soak(kind, path, seed + i, ops, tally);
  DeleteFileA(path.c_str());
  std::printf(
      "[soak] %s: %ld operations checked (%ld seed%s from %llu); VME_OK: %ld, VME_EOF: %ld, "
      "VME_TRANSFER: %ld, other: %ld\n",
      label, checked, seeds, seeds == 1 ? "" : "s", seed, tally[0], tally[1], tally[2], tally[3]);
}

TEST(Soak, NativeFile) { soakKind(Kind::kNative, "native.dat", 20000); }
TEST(Soak, MemoryFile) { soakKind(Kind::kMemory, "memory", 20000); }

}  // namespace
