// The in-memory store beneath the test platform (testplatform.h): a small
// file store whose functions are the first slots of the platform's
// tables, so that the logic above the room runs natively (under ASan and
// UBSan) against a platform the test controls.  The store has volumes,
// directories and files, their times and identities, calls that fail,
// volumes that fill, moves between volumes and files another program
// holds open; the behaviours of real Windows that Wine lacks are the
// catalogue's (windows.h), which the test platform plays over it.
//
//   1. Volumes, files and their names
//   2. Faults and the platform's variants
//   3. What a test looks at afterwards
//   4. The store's own state
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/testplatform.h"

namespace qelvm::test {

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
  os::FileTime lastWrite = 0;
  VMDWord attributes = 0;        // os::kAttributeReadOnly or 0
  unsigned long long index = 0;  // its identity on its volume
  int handles = 0;               // handles the library holds
  // Another program holds it open, sharing reading and writing but not
  // deleting: it can be neither moved nor deleted.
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
  // found ignoring case; relative names against C:\WORK.  The platform's
  // slots are the store's again, nothing played (resetSlots).
  void reset();

  void addVolume(char letter, unsigned long long capacity, VMDWord serial);
  void setCapacity(char letter, unsigned long long capacity);
  // A volume's file system: "NTFS" unless set.  On "FAT" and "FAT32" files
  // have no second names (hard links).  (That FAT keeps local time is
  // played: Windows::FatVolumes.)
  void setFileSystem(char letter, const std::string &name);
  bool isFat(char letter) const;
  void addDirectory(const std::string &path);
  // A file with these bytes, written now.
  StoredFile &put(const std::string &path, const std::string &bytes);
  // A second name of the same file (a hard link).
  void link(const std::string &existing, const std::string &path);
  StoredFile *find(const std::string &path);
  bool exists(const std::string &path) { return find(path) != nullptr; }
  std::string bytesOf(const std::string &path);
  // The names (upper case) of the files in a directory, sorted.
  std::vector<std::string> listing(const std::string &dir) const;

  // Another program writes to the file and keeps it open: its bytes and
  // time change.  (What its directory entry and its time then show on
  // Windows is played: Windows::StaleDirectoryEntry, FrozenWriteTime.)
  void otherProgramWrites(const std::string &path, const std::string &bytes);

  // The clock (universal time) and the local offset (local time minus
  // universal time, in 100-ns ticks; a change to or from daylight saving
  // time is played: Windows::ClockForward, ClockBack).
  os::FileTime clock = 0;
  long long localOffset = 0;
  void advance(unsigned seconds) { clock += seconds * 10000000ull; }

  // ---- 2. Faults and the platform's variants ------------------------------------
  //
  // Every call of the room that can fail counts once (under its name in
  // the room's headers).  failNth(op, n, e) fails the nth call of op from now on (op ""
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
  bool noReplacingMove = false;      // the platform has no replacing move (Windows 95)
  bool fileIndexes = true;           // the volumes give files an index
  VMDWord largestBlock = 1u << 24;   // the largest block memory gives

  // ---- 3. What a test looks at ----------------------------------------------------

  std::vector<VMDWord> writeSizes;  // the count asked of every write
  int openHandles() const { return static_cast<int>(handles_.size()); }
  int liveBlocks() const { return static_cast<int>(blocks_.size()); }
  unsigned errorMode = 0;
  unsigned pausedMs = 0;  // what the library waited (os::pause), in milliseconds

  // ---- 4. The store's own state (memstore.cpp) ----------------------------------------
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
  // The file and its handle's state behind an open handle; null for none.
  Handle *handleOf(os::FileHandle file);
  StoredFile *fileOf(os::FileHandle file);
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

// The store behind the platform (one per process; tests reset it).
MemStore &store();

// Puts the store's functions in every slot of the platform.
void storeSlots(Slots &slots);

// Calendar arithmetic of the store's clock.
os::FileTime fileTimeOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace qelvm::test
