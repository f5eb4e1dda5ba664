// The file-system registry, its dispatcher and the cores on an installed
// file system, seen by a host through the DLL: a recording file system
// logs every entry-point call (with the flags it saw) and serves a string.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "qelvm32.h"
#include "support/status.h"

namespace {

// ---- The recording file system -------------------------------------------

enum Slot { kCreateSpec, kOpenCreate, kOpen, kRemove, kClose, kRead, kWrite, kFlush, kSetEOF, kGetEOF, kSameFile };

struct Call {
  int slot;
  VMByte flags;  // spec->flags on entry
  VMDWord a, b;  // mode, position and count, or new length
  bool operator==(const Call &o) const { return slot == o.slot && flags == o.flags && a == o.a && b == o.b; }
};

struct Recorder {
  std::vector<Call> calls;
  VMError result[11] = {};  // what each entry point answers
  std::string data;         // the one file's contents
  VMDWord args[3] = {};     // createSpec's variable arguments
  FileSpec seen;            // the FileSpec as createSpec saw it
} rec;

void log(int slot, FileSpec *spec, VMDWord a = 0, VMDWord b = 0) { rec.calls.push_back({slot, spec->flags, a, b}); }

VMError QELVMCALLBACK createSpec(FileSpec *spec, const void *args) {
  log(kCreateSpec, spec);
  memcpy(rec.args, args, sizeof rec.args);
  rec.seen = *spec;
  return rec.result[kCreateSpec];
}
VMError QELVMCALLBACK openCreate(FileSpec *spec) { log(kOpenCreate, spec); return rec.result[kOpenCreate]; }
VMError QELVMCALLBACK open(FileSpec *spec, VMDWord mode) { log(kOpen, spec, mode); return rec.result[kOpen]; }
VMError QELVMCALLBACK remove(FileSpec *spec) { log(kRemove, spec); return rec.result[kRemove]; }
VMError QELVMCALLBACK close(FileSpec *spec) { log(kClose, spec); return rec.result[kClose]; }
VMError QELVMCALLBACK read(FileSpec *spec, VMDWord pos, VMDWord count, void *buffer) {
  log(kRead, spec, pos, count);
  if (rec.result[kRead]) return rec.result[kRead];
  if (pos > rec.data.size() || count > rec.data.size() - pos) return VME_EOF;
  memcpy(buffer, rec.data.data() + pos, count);
  return 0;
}
VMError QELVMCALLBACK write(FileSpec *spec, VMDWord pos, VMDWord count, const void *buffer) {
  log(kWrite, spec, pos, count);
  if (rec.result[kWrite]) return rec.result[kWrite];
  // The file manager grows the file first: a write past the end is a fault.
  if (pos > rec.data.size() || count > rec.data.size() - pos) return 0x7777;
  memcpy(&rec.data[pos], buffer, count);
  return 0;
}
VMError QELVMCALLBACK flush(FileSpec *spec) { log(kFlush, spec); return rec.result[kFlush]; }
VMError QELVMCALLBACK setEOF(FileSpec *spec, VMDWord length) {
  log(kSetEOF, spec, length);
  if (rec.result[kSetEOF]) return rec.result[kSetEOF];
  rec.data.resize(length, '.');
  return 0;
}
VMDWord QELVMCALLBACK getEOF(FileSpec *spec) { log(kGetEOF, spec); return static_cast<VMDWord>(rec.data.size()); }
VMBool QELVMCALLBACK sameFile(FileSpec *, FileSpec *) { return 1; }

const SFMProcs kRecording = {createSpec, openCreate, open, remove, close, read, write, flush, setEOF, getEOF, sameFile};
const SFMProcs kOnlyCreate = {createSpec, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr,    nullptr, nullptr, nullptr, nullptr};
const SFMProcs kNothing = {};

VMShort install(const SFMProcs &procs, VMShort preset = 0) {
  VMShort id = preset;
  EXPECT_STATUS(FMInstall(&procs, &id), 0);
  return id;
}

FileSpec fresh() {
  FileSpec spec;
  memset(&spec, 0xa5, sizeof spec);
  return spec;
}

// A FileSpec of the recording file system, filled and with the log cleared.
FileSpec recordingSpec(VMShort id, const char *name = "file") {
  FileSpec spec = fresh();
  EXPECT_STATUS(FMCreateSpec(&spec, id, 0, name), 0);
  rec.calls.clear();
  return spec;
}

bool untouched(const void *bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (static_cast<const VMByte *>(bytes)[i] != 0xa5) return false;
  }
  return true;
}

// ---- Identifiers ------------------------------------------------------------

TEST(Registry, IdentifiersAreIndexPlusOneAndFreedOnesComeBack) {
  EXPECT_EQ(install(kRecording, 77), 1);  // whatever *fsId held
  EXPECT_EQ(install(kRecording), 2);
  EXPECT_EQ(install(kRecording), 3);
  FMUninstall(2);
  EXPECT_EQ(install(kRecording), 2);  // the free entry, no growth
  FMUninstall(1);
  FMUninstall(2);
  FMUninstall(3);  // the last: count drops past the free 2 and 1
  EXPECT_EQ(install(kRecording), 1);
  EXPECT_EQ(install(kRecording), 2);
  FMUninstall(2);  // the last, with 1 in use: count 1
  EXPECT_EQ(install(kRecording), 2);
  FMUninstall(0);  // names nothing
  FMUninstall(9);
  FMUninstall(-1);
  EXPECT_EQ(install(kRecording), 3);
}

TEST(Registry, EveryIdentifierGoneFreesTheTableAndInstallStartsAtOne) {
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(install(kRecording), 1);
    EXPECT_EQ(install(kRecording), 2);
    FMUninstall(1);
    FMUninstall(2);
    FileSpec spec = fresh();
    EXPECT_STATUS(FMCreateSpec(&spec, 1, 0, "x"), VME_BADFS);
  }
}

TEST(Registry, ReservedIdentifiersStayAsTheyWereAndResolveUntilUninstalled) {
  for (VMShort reserved : {static_cast<VMShort>(FS_RESERVED), static_cast<VMShort>(FS_STORAGE)}) {
    EXPECT_EQ(install(kRecording, reserved), reserved);
    FileSpec spec = recordingSpec(reserved);
    EXPECT_EQ(spec.fsId, reserved);
    EXPECT_STATUS(FMOpen(&spec, 0), 0);
    EXPECT_EQ(rec.calls.size(), 1u);
    FMUninstall(reserved);
    EXPECT_STATUS(FMOpen(&spec, 0), VME_BADFS);
    spec = fresh();
    EXPECT_STATUS(FMCreateSpec(&spec, reserved, 0, "x"), VME_BADFS);
    EXPECT_TRUE(untouched(&spec, sizeof spec));
  }
}

TEST(Registry, FullTableRefusesTheNextInstall) {
  for (int i = 1; i <= 936; ++i) ASSERT_EQ(install(kNothing), i);
  VMShort id = 5;
  EXPECT_STATUS(FMInstall(&kNothing, &id), VME_NORESIZE);
  EXPECT_EQ(id, 5);
  FMUninstall(500);
  EXPECT_EQ(install(kNothing), 500);
  id = FS_STORAGE;  // a reserved identifier needs an entry too
  EXPECT_STATUS(FMInstall(&kRecording, &id), VME_NORESIZE);
  FMUninstall(1);
  EXPECT_EQ(install(kRecording, FS_STORAGE), FS_STORAGE);
  FileSpec spec = recordingSpec(FS_STORAGE);
  EXPECT_STATUS(FMOpenCreate(&spec), 0);
}

TEST(Registry, NullArgumentsAreRefused) {
  VMShort id = 0;
  EXPECT_STATUS(FMInstall(nullptr, &id), VME_NOSPEC);
  EXPECT_STATUS(FMInstall(&kRecording, nullptr), VME_NOSPEC);
  id = install(kRecording);
  EXPECT_EQ(id, 1);  // nothing was taken by the refusals
  EXPECT_STATUS(FMCreateSpec(nullptr, id, 0, "x"), VME_NOSPEC);
  EXPECT_TRUE(rec.calls.empty());
}

// ---- FMCreateSpec ----------------------------------------------------------

TEST(CreateSpec, UnknownIdentifiersLeaveTheRecordUntouched) {
  install(kRecording);
  for (VMShort id : {0, 2, -1, static_cast<int>(FS_RESERVED), static_cast<int>(FS_STORAGE), 1000}) {
    FileSpec spec = fresh();
    EXPECT_STATUS(FMCreateSpec(&spec, id, 0, "x"), VME_BADFS) << id;
    EXPECT_TRUE(untouched(&spec, sizeof spec)) << id;
  }
  EXPECT_TRUE(rec.calls.empty());
}

TEST(CreateSpec, FillsTheHeaderAndABoundedName) {
  install(kRecording);
  install(kRecording, FS_STORAGE);
  const std::string name31(31, 'n'), path259(259, 'p');
  struct Case { VMShort id; const char *name; std::string stored; VMByte flags; } cases[] = {
      {1, nullptr, "", FSF_TEMP},
      {1, "", "", FSF_TEMP},
      {1, "data.bin", "data.bin", 0},
      {1, name31.c_str(), name31, 0},
      {FS_STORAGE, path259.c_str(), path259, 0},
  };
  for (const Case &c : cases) {
    FileSpec spec = fresh();
    ASSERT_STATUS(FMCreateSpec(&spec, c.id, 0x12345678, c.name), 0);
    EXPECT_EQ(spec.fsId, c.id);
    EXPECT_EQ(spec.savedStamp, 0u);
    EXPECT_EQ(spec.flags, c.flags);
    EXPECT_EQ(spec.bufSlot, 0);
    EXPECT_EQ(spec.tag, 0x12345678u);
    EXPECT_EQ(spec.curPos, 0u);
    EXPECT_EQ(std::string(spec.name), c.stored);
    // Bytes 16..47 are cleared; beyond the header and the terminated name
    // nothing is written.
    size_t end = 16 + c.stored.size() + 1;
    if (end < FS_FIELDS_OFFSET) end = FS_FIELDS_OFFSET;
    const VMByte *bytes = reinterpret_cast<const VMByte *>(&spec);
    for (size_t i = 16 + c.stored.size(); i < FS_FIELDS_OFFSET; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_TRUE(untouched(bytes + end, sizeof spec - end)) << c.stored.size();
  }
}

// A name that does not fit its room is refused rather than cut (a cut name
// is another file's): 0xFFFF, createSpec is not called, and the header
// names no file system, so every later use of the record gives VME_BADFS.
TEST(CreateSpec, RefusesANameThatDoesNotFit) {
  install(kRecording);
  install(kRecording, FS_STORAGE);
  const std::string name32(32, 'n'), path260(260, 'p');
  for (const auto &[id, name] : {std::pair<VMShort, const char *>{1, name32.c_str()},
                                 {FS_STORAGE, path260.c_str()}}) {
    FileSpec spec = fresh();
    EXPECT_STATUS(FMCreateSpec(&spec, id, 0x12345678, name), VME_FAILED) << id;
    EXPECT_EQ(spec.fsId, -1) << id;
    EXPECT_EQ(spec.flags, 0) << id;
    EXPECT_EQ(spec.tag, 0x12345678u) << id;
    const VMByte *bytes = reinterpret_cast<const VMByte *>(&spec);
    for (size_t i = 16; i < FS_FIELDS_OFFSET; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_TRUE(untouched(bytes + FS_FIELDS_OFFSET, sizeof spec - FS_FIELDS_OFFSET)) << id;
    EXPECT_STATUS(FMOpenCreate(&spec), VME_BADFS) << id;
    EXPECT_STATUS(FMOpen(&spec, FM_MODE_WRITE), VME_BADFS) << id;
  }
  EXPECT_TRUE(rec.calls.empty());
}

TEST(CreateSpec, HandsTheVariableArgumentsAndReturnsTheStatus) {
  VMShort id = install(kRecording);
  rec.result[kCreateSpec] = 5;
  FileSpec spec = fresh();
  EXPECT_STATUS(FMCreateSpec(&spec, id, 9, "m", 11, 0x22222222, 33), 5);
  EXPECT_EQ(rec.args[0], 11u);
  EXPECT_EQ(rec.args[1], 0x22222222u);
  EXPECT_EQ(rec.args[2], 33u);
  // The header was filled before the call.
  EXPECT_EQ(rec.seen.fsId, id);
  EXPECT_EQ(rec.seen.tag, 9u);
  EXPECT_STREQ(rec.seen.name, "m");
}

TEST(CreateSpec, EmptySlotGivesNoProcAfterFillingTheHeader) {
  VMShort id = install(kNothing);
  FileSpec spec = fresh();
  EXPECT_STATUS(FMCreateSpec(&spec, id, 3, "z"), VME_NOPROC);
  EXPECT_EQ(spec.fsId, id);
  EXPECT_EQ(spec.tag, 3u);
  EXPECT_STREQ(spec.name, "z");
  FMUninstall(id);
  install(kOnlyCreate);
  EXPECT_STATUS(FMCreateSpec(&spec, id, 3, "z"), 0);
}

// ---- The dispatcher's flag rules --------------------------------------------

TEST(Dispatcher, OpenAndCreateSetWriteBeforeAndOpenAfter) {
  VMShort id = install(kRecording);
  enum How { kCreate, kOpenMode };
  struct Case { How how; VMDWord mode; VMByte before; VMError answer; VMByte during, after; } cases[] = {
      {kCreate, 0, 0, 0, FSF_WRITE, FSF_WRITE | FSF_OPEN},
      {kCreate, 0, FSF_OPEN | FSF_MARK, 7, FSF_WRITE | FSF_MARK, FSF_WRITE | FSF_MARK},
      {kOpenMode, 0, FSF_WRITE | FSF_OPEN, 0, 0, FSF_OPEN},
      {kOpenMode, 2, FSF_WRITE, 0, 0, FSF_OPEN},
      {kOpenMode, 1, 0, 0, FSF_WRITE, FSF_WRITE | FSF_OPEN},
      {kOpenMode, 300, FSF_TEMP, 0, FSF_WRITE | FSF_TEMP, FSF_WRITE | FSF_TEMP | FSF_OPEN},
      {kOpenMode, 300, FSF_OPEN, 0x4014, FSF_WRITE, FSF_WRITE},
  };
  for (const Case &c : cases) {
    FileSpec spec = recordingSpec(id);
    spec.flags = c.before;
    spec.curPos = 99;
    rec.result[kOpenCreate] = rec.result[kOpen] = c.answer;
    EXPECT_STATUS(c.how == kCreate ? FMOpenCreate(&spec) : FMOpen(&spec, c.mode), c.answer);
    std::vector<Call> expect = {c.how == kCreate ? Call{kOpenCreate, c.during, 0, 0} : Call{kOpen, c.during, c.mode, 0}};
    EXPECT_EQ(rec.calls, expect) << c.mode;
    EXPECT_EQ(spec.flags, c.after) << c.mode;
    EXPECT_EQ(spec.curPos, 0u);
  }
}

TEST(Dispatcher, CloseIgnoresTheEntryPointAndClearsOpenAndMark) {
  VMShort id = install(kRecording);
  rec.result[kClose] = 0x4011;
  FileSpec spec = recordingSpec(id);
  spec.flags = FSF_OPEN | FSF_MARK | FSF_WRITE;
  FMClose(&spec);
  EXPECT_EQ(rec.calls, (std::vector<Call>{{kClose, FSF_OPEN | FSF_MARK | FSF_WRITE, 0, 0}}));
  EXPECT_EQ(spec.flags, FSF_WRITE);
  // A closed FileSpec only loses its mark.
  spec.flags = FSF_MARK | FSF_TEMP;
  FMClose(&spec);
  EXPECT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(spec.flags, FSF_TEMP);
  FMClose(nullptr);
}

TEST(Dispatcher, MissingEntryPointsAndIdentifiers) {
  VMShort bare = install(kOnlyCreate);
  FileSpec spec = recordingSpec(bare);
  char buffer[4];
  spec.flags = FSF_WRITE;
  EXPECT_STATUS(FMOpen(&spec, 0), VME_NOPROC);
  EXPECT_EQ(spec.flags, FSF_WRITE);  // no rule applies without the entry point
  EXPECT_STATUS(FMOpenCreate(&spec), VME_NOPROC);
  EXPECT_STATUS(FMRead(&spec, 0, 4, buffer), VME_NOPROC);
  EXPECT_STATUS(FMFlush(&spec), VME_NOPROC);
  EXPECT_STATUS(FMSetEOF(&spec, 8), VME_NOPROC);
  spec.curPos = 3;
  EXPECT_EQ(FMGetEOF(&spec), 0u);  // no getEOF: length 0
  EXPECT_EQ(spec.curPos, 0u);
  EXPECT_STATUS(FMSeek(&spec, 1), VME_TRANSFER);

  FMUninstall(bare);  // the only one: the table goes, the FileSpec stays
  for (VMError status : {FMOpen(&spec, 0), FMOpenCreate(&spec), FMRead(&spec, 0, 4, buffer),
                         FMWrite(&spec, 0, 4, buffer), FMFlush(&spec), FMSetEOF(&spec, 1)}) {
    EXPECT_STATUS(status, VME_BADFS);
  }
  EXPECT_EQ(FMGetEOF(&spec), 0u);
}

// ---- The cores on an installed file system ---------------------------------

TEST(InstalledCores, WritePastTheEndGrowsTheFileFirst) {
  VMShort id = install(kRecording);
  FileSpec spec = recordingSpec(id);
  ASSERT_STATUS(FMOpenCreate(&spec), 0);
  rec.calls.clear();
  const VMByte f = FSF_OPEN | FSF_WRITE;
  EXPECT_STATUS(FMWrite(&spec, 2, 3, "abc"), 0);
  EXPECT_EQ(rec.calls, (std::vector<Call>{{kGetEOF, f, 0, 0}, {kSetEOF, f, 5, 0}, {kWrite, f, 2, 3}}));
  EXPECT_EQ(rec.data, "..abc");
  EXPECT_EQ(spec.curPos, 5u);

  rec.calls.clear();
  EXPECT_STATUS(FMWrite(&spec, 0, 2, "xy"), 0);  // inside: no growth
  EXPECT_EQ(rec.calls, (std::vector<Call>{{kGetEOF, f, 0, 0}, {kWrite, f, 0, 2}}));
  EXPECT_EQ(rec.data, "xyabc");
  EXPECT_EQ(spec.curPos, 2u);

  rec.calls.clear();
  rec.result[kSetEOF] = 0x4001;  // a growth that fails writes nothing
  EXPECT_STATUS(FMWrite(&spec, 4, 4, "1234"), 0x4001);
  EXPECT_EQ(rec.calls, (std::vector<Call>{{kGetEOF, f, 0, 0}, {kSetEOF, f, 8, 0}}));
  EXPECT_EQ(rec.data, "xyabc");
  EXPECT_EQ(spec.curPos, 5u);  // left at the end by the length query

  rec.result[kSetEOF] = 0;
  rec.result[kWrite] = 0x4011;  // a failing write keeps curPos
  EXPECT_STATUS(FMWrite(&spec, 1, 1, "!"), 0x4011);
  EXPECT_EQ(spec.curPos, 5u);
  // An end beyond 4 GiB would wrap curPos: refused before any call.
  rec.calls.clear();
  EXPECT_STATUS(FMWrite(&spec, 0xFFFFFFF0u, 0x20, std::string(0x20, 'w').data()), VME_TRANSFER);
  EXPECT_TRUE(rec.calls.empty());
}

TEST(InstalledCores, ReadsSeeksLengthsAndFlush) {
  VMShort id = install(kRecording);
  FileSpec spec = recordingSpec(id);
  ASSERT_STATUS(FMOpen(&spec, 0), 0);
  rec.data = "0123456789";
  char buffer[16];
  memset(buffer, 0xa5, sizeof buffer);
  EXPECT_STATUS(FMRead(&spec, 3, 4, buffer), 0);
  EXPECT_EQ(std::string(buffer, 5), "3456\xa5");
  EXPECT_EQ(FMTell(&spec), 7u);
  EXPECT_STATUS(FMRead(&spec, 8, 4, buffer), VME_EOF);  // the file system's status
  EXPECT_EQ(FMTell(&spec), 7u);

  // Sequential reads are cut to what is left; only a read at the end is 98.
  VMWord done = 0xa5a5;
  EXPECT_STATUS(FMSeek(&spec, 6), 0);
  EXPECT_STATUS(FMSeqRead(&spec, 16, buffer, &done), 0);
  EXPECT_EQ(done, 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  done = 0xa5a5;
  EXPECT_STATUS(FMSeqRead(&spec, 16, buffer, &done), VME_EOF);
  EXPECT_EQ(done, 0xa5a5);
  EXPECT_STATUS(FMSeek(&spec, 11), VME_TRANSFER);
  EXPECT_EQ(FMTell(&spec), 10u);

  EXPECT_STATUS(FMSeqWrite(&spec, 2, "AB", &done), 0);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(rec.data, "0123456789AB");

  rec.calls.clear();
  EXPECT_STATUS(FMSetEOF(&spec, 4), 0);
  EXPECT_EQ(rec.data, "0123");
  EXPECT_EQ(FMTell(&spec), 4u);
  rec.result[kSetEOF] = 0x4004;
  EXPECT_STATUS(FMSetEOF(&spec, 1), 0x4004);
  EXPECT_EQ(FMTell(&spec), 4u);
  rec.result[kFlush] = 0x4002;
  EXPECT_STATUS(FMFlush(&spec), 0x4002);
  EXPECT_EQ(rec.calls.back().slot, kFlush);
}

}  // namespace
