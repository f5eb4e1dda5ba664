// The file manager's room for its logic tests: the functions of
// src/fm/os.h over a small in-memory file store, so that the logic above
// the room runs natively (under ASan and UBSan) against a platform the
// test controls.  The store plays what real platforms do to the logic:
// calls that fail, volumes that fill, directory entries that lag behind
// an open file, moves between volumes, clock changes, temporary names
// without their file.
//
//   1. Volumes, files and their names
//   2. Faults and played behaviours
//   3. What a test looks at afterwards
//   4. The room's own state
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fm/os.h"

namespace qelvm::test {

namespace os = qelvm::fm::os;

// The platform's error numbers the store fails its calls with, for the
// tests to give and expect too (the room's own where os.h names them).
inline constexpr unsigned long kInvalidFunction = 1;  // ERROR_INVALID_FUNCTION
inline constexpr unsigned long kNotFound = os::kErrorFileNotFound;
inline constexpr unsigned long kPathNotFound = os::kErrorPathNotFound;
inline constexpr unsigned long kAccessDenied = os::kErrorAccessDenied;
inline constexpr unsigned long kInvalidHandle = 6;  // ERROR_INVALID_HANDLE
inline constexpr unsigned long kNoMemory = 8;       // ERROR_NOT_ENOUGH_MEMORY
inline constexpr unsigned long kNotSameDevice = os::kErrorNotSameDevice;
inline constexpr unsigned long kWriteFault = 29;  // ERROR_WRITE_FAULT
inline constexpr unsigned long kReadFault = 30;   // ERROR_READ_FAULT
inline constexpr unsigned long kSharingViolation = os::kErrorSharingViolation;
inline constexpr unsigned long kLockViolation = os::kErrorLockViolation;
inline constexpr unsigned long kFileExists = 80;        // ERROR_FILE_EXISTS
inline constexpr unsigned long kInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
inline constexpr unsigned long kDiskFull = 112;         // ERROR_DISK_FULL
inline constexpr unsigned long kNegativeSeek = os::kErrorNegativeSeek;
inline constexpr unsigned long kAlreadyExists = 183;  // ERROR_ALREADY_EXISTS
inline constexpr unsigned long kNameTooLong = os::kErrorFilenameExcedRange;

// One file of the store.  Bytes past `bytes` up to `length` read as
// zeros (a sparse file: lengths of several GiB cost nothing).
struct StoredFile {
  std::vector<unsigned char> bytes;
  unsigned long long length = 0;
  unsigned long long written = 0;  // bytes written so far (NTFS's valid data length)
  os::FileTime lastWrite = 0;
  VMDWord attributes = 0;        // os::kAttributeReadOnly or 0
  unsigned long long index = 0;  // its identity on its volume
  os::FileFacts entry = {};      // what its directory entry records
  int handles = 0;               // handles the library holds
  // Another program holds it open, sharing reading and writing but not
  // deleting: its directory entry stays as it was, and it can be neither
  // moved nor deleted.
  bool heldByOther = false;
};

class MemStore {
 public:
  // ---- 1. Volumes, files and their names ------------------------------------
  //
  // A fresh store: volumes C: and V: (a second volume: moves between them
  // are copies), directories C:\WORK (the current one), C:\TEMP (the
  // temporary one) and C:\APP (the host's, HOST.EXE), the clock at
  // 1 March 2024 12:00 universal, local time one hour ahead.  Names are
  // found ignoring case; relative names against C:\WORK.
  void reset();

  void addVolume(char letter, unsigned long long capacity, VMDWord serial);
  void setCapacity(char letter, unsigned long long capacity);
  // A volume's file system: "NTFS" unless set.  On "FAT" and "FAT32" files
  // keep their times as local time (lastWrite moves with moveClock) and
  // have no second names (hard links).
  void setFileSystem(char letter, const std::string &name);
  bool storesLocalTime(char letter) const;
  void addDirectory(const std::string &path);
  // A file with these bytes, written now (its entry up to date).
  StoredFile &put(const std::string &path, const std::string &bytes);
  // A second name of the same file (a hard link).
  void link(const std::string &existing, const std::string &path);
  StoredFile *find(const std::string &path);
  bool exists(const std::string &path) { return find(path) != nullptr; }
  std::string bytesOf(const std::string &path);
  // The names (upper case) of the files in a directory, sorted.
  std::vector<std::string> listing(const std::string &dir) const;

  // Another program writes to the file and keeps it open: its bytes and
  // time change, its directory entry does not (NTFS brings an entry up to
  // date lazily while the file is open).  With `stamped` false the time
  // stays too, as Windows guarantees it only once the writer's handle
  // closes.
  void otherProgramWrites(const std::string &path, const std::string &bytes, bool stamped = true);

  // The clock (universal time) and the local offset (local time minus
  // universal time, in 100-ns ticks).  Moving the offset plays a change to
  // or from daylight saving time.
  os::FileTime clock = 0;
  long long localOffset = 0;
  void advance(unsigned seconds) { clock += seconds * 10000000ull; }
  // A change to or from daylight saving time: the local offset moves by
  // `by`, and with it the universal time of every file on a volume that
  // stores local time.
  void moveClock(long long by);
  static constexpr long long kHour = 36000000000ll;

  // ---- 2. Faults and played behaviours ----------------------------------------
  //
  // Every call of the room that can fail counts once (under its name in
  // os.h).  failNth(op, n, e) fails the nth call of op from now on (op ""
  // for any call) with the platform's error e (0: that call's usual
  // error); `persistent` fails every such call from the nth on.
  void failNth(const std::string &op, long n, unsigned long error = 0, bool persistent = false);
  // After failNth: the mth such call fails too (a second fault).
  void failAlso(long m) { failAlso_.insert(m); }
  // Called before every fallible call (with its name), as the store stands
  // then: what a process ended at that call would leave behind.
  std::function<void(const char *op)> beforeCall;
  std::map<std::string, long> callsOf;  // fallible calls since the last failNth or reset, by name
  std::string failedOp;                 // the call that was failed first, "" while none

  bool shortWritesWhenFull = false;  // a full volume gives a short write first, as Wine does
  bool tempNameWithoutFile = false;  // temporary names come without their file
  bool noReplacingMove = false;      // the platform has no replacing move
  bool fileIndexes = true;           // the volumes give files an index
  VMDWord largestBlock = 1u << 24;   // the largest block memory gives

  // ---- 3. What a test looks at ----------------------------------------------------

  // Bytes the disks wrote for the library's writes, the zeros NTFS writes
  // over a skipped gap (before a write beyond the data written) included.
  unsigned long long diskBytesWritten = 0;
  std::vector<VMDWord> writeSizes;  // the count asked of every write
  int openHandles() const { return static_cast<int>(handles_.size()); }
  int liveBlocks() const { return static_cast<int>(blocks_.size()); }
  unsigned errorMode = 0;
  unsigned pausedMs = 0;  // what the library waited (os::pause), in milliseconds

  // ---- 4. The room's own state (memstore.cpp) ----------------------------------------
  struct Handle {
    std::string key;
    os::Access access;
    unsigned long long pos;
  };
  struct Block {
    std::vector<unsigned char> bytes;
    int locks = 0;
  };
  // The upper-cased full form of a name, without a trailing backslash ("C:"
  // for a drive's root).
  std::string keyOf(const std::string &name) const;
  bool isDirectory(const std::string &key) const;
  unsigned long long used(char volume) const;
  // The error to fail this call with, or 0: counts the call.
  unsigned long fault(const char *op, unsigned long usual);

  std::map<std::string, StoredFile *> files_;  // by key; a link shares its file
  std::vector<std::unique_ptr<StoredFile>> owned_;
  std::set<std::string> directories_;
  std::map<char, std::pair<unsigned long long, VMDWord>> volumes_;  // capacity, serial
  std::map<char, std::string> fileSystems_;                         // other than NTFS
  std::map<VMDWord, Handle> handles_;
  std::map<Block *, std::unique_ptr<Block>> blocks_;
  VMDWord nextHandle_ = 1;
  unsigned long long nextIndex_ = 1;
  unsigned nextName_ = 1;
  std::string failOp_;
  long failCount_ = 0, failAt_ = 0;
  bool failPersistent_ = false;
  std::set<long> failAlso_;
  unsigned long failError_ = 0;
};

// The store behind the room (one per process; tests reset it).
MemStore &store();

// Calendar arithmetic of the store's clock.
os::FileTime fileTimeOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace qelvm::test
