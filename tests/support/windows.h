// The Windows behaviours the tests play: what real Windows does where
// Wine, where the tests run, does otherwise, each written once here as
// what it does to a call's result.  Two players play them to the library:
// the import-table hooks (tests/reliability/faults.h) to the shipped DLL,
// at the Windows calls the DLL imports, and the test platform
// (support/testplatform.h) to the logic, at the room's functions.  Both
// count and switch the behaviours through a Played and apply the rules
// below; a behaviour that shows only at a Windows call the room hides
// (the room's functions do not take what it depends on) is played by the
// hooks alone, as its entry says.
//
// Platform-free: the native logic tests include it as the DLL's tests do.
//
//   1. The behaviours
//   2. Which are played, for how many calls
//   3. The rules that change a call's result
#pragma once

#include <algorithm>
#include <map>
#include <string>

#include "os/error.h"

namespace qelvm::test {

// ---- 1. The behaviours --------------------------------------------------------

enum class Windows {
  // The lagging directory entry (src/os/files.h): a directory search
  // reports the length and last-write time the entry last took.  Played:
  // every name reports the length and time of its first search since
  // play(), as when another program opened the file then and keeps
  // writing to it (FindFirstFileA; the room's findFirst).
  StaleDirectoryEntry,
  // GlobalSize: the size of a block "may be larger than the size requested"
  // (Wine's own tests accept 10 to 16 for a 10-byte movable block grown
  // from length 0).  Played: every size rounded up to a multiple of 16
  // (roundedSize).  The hooks alone: the logic measures no block.
  RoundedGlobalSize,
  // MoveFileExA and MoveFileA between two volumes: without
  // MOVEFILE_COPY_ALLOWED, ERROR_NOT_SAME_DEVICE; with it (MoveFileA always
  // allows it) the source is copied over the target in place, and a source
  // that then cannot be removed leaves the target holding its bytes and the
  // call failing.  Played for names inside the directory given as `detail`
  // (the other volume) against names outside it: the copy is made, and the
  // removal of the source fails with ERROR_ACCESS_DENIED.  The hooks alone:
  // the test platform's volumes are volumes of their own, whose replacing
  // move across them is refused (kErrorNotSameDevice) as on Windows.
  MoveAcrossVolumes,
  // GetTempFileNameA: on a volume out of free directory entries the call
  // can give a number although it made no file.  Played: the name of a
  // number no file has, and no file made (the room's tempFileName).
  TempNameWithoutFile,
  // OpenClipboard: clipboard history, remote desktop and clipboard managers
  // hold the clipboard for a moment, and an open meanwhile fails with
  // ERROR_ACCESS_DENIED.  The hooks alone: the logic has no clipboard.
  BusyClipboard,
  // SetFilePointer with no high word: a position that does not fit in 32
  // bits is refused (INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER) and
  // the pointer stays; Wine moves it and reports the low 32 bits.  The
  // hooks alone: the room's seekEnd always gives the high word.
  SeekNeedsHighWord,
  // WriteFile at a position beyond the bytes written so far: NTFS first
  // writes zeros over the gap (a length set with SetEndOfFile only reserves
  // the space).  Played as a count of what the disk writes (ZeroFill).
  ZeroFillingWrites,
  // FileTimeToLocalFileTime and LocalFileTimeToFileTime convert with the
  // bias in effect at the moment of the call: once the clock has moved to
  // daylight saving time, the same universal time is an hour later in
  // local time (ClockForward); once it has moved back, an hour earlier
  // (ClockBack).  Played: every conversion with the bias moved so
  // (clockShift).
  ClockForward,
  ClockBack,
  // GetDiskFreeSpaceA and the network connections (WNetAddConnectionA,
  // WNetAddConnection2A, WNetCancelConnectionA, WNetCancelConnection2A):
  // a share some redirectors cannot measure by its root, measured through a
  // drive letter connected to it.  A connection of WNetAddConnectionA, or
  // of WNetAddConnection2A with CONNECT_UPDATE_PROFILE, is persistent:
  // Windows remembers it in the user's profile and restores it at every
  // logon, and once it is remembered, connecting its letter again is
  // refused with ERROR_DEVICE_ALREADY_REMEMBERED until a cancel with
  // CONNECT_UPDATE_PROFILE forgets it (WNetCancelConnectionA does not, as
  // under Wine, where it is the second form with flags 0).  Played (until
  // stopped, whatever `calls` says): a share root ("\\server\share\")
  // cannot be measured, every connection succeeds without a network, and
  // a connected letter measures as the root given as `detail`.  The hooks
  // alone: the test platform has no network.
  ShareThroughDrive,
  // CreateFileA: antivirus scanners, indexers and sync clients open a file
  // right after another program closes it, often without sharing writing,
  // so that an open for data at that moment fails with
  // ERROR_SHARING_VIOLATION.  Played: the next `calls` opens for reading or
  // writing fail so (an open for attributes only, which sharing never
  // refuses, is let through: refusesOpen).
  BusyAfterClose,
  // GetFileTime: Windows guarantees a file's last-write time only once the
  // handle that writes it closes (FAT stamps it at cleanup or flush; a
  // write through a mapped view does not move it at all), where Wine moves
  // it at every write.  Played: each file reports the last-write time it
  // had when the library first asked for it through a handle since play(),
  // as while another program writes it and keeps it open (the room's
  // factsOf).
  FrozenWriteTime,
  // GetVolumeInformationA and GetFileTime on FAT: the volume's file system
  // is "FAT" or "FAT32", which stores a file's times as local time, and
  // Windows converts them with the bias in effect at each reading, so that
  // once the clock has moved to or from daylight saving time every file's
  // universal time has moved by the change.  Played (until stopped,
  // whatever `calls` says): every volume is of the file system given as
  // `detail` (kFat when none is), and a file's last-write time read
  // through a handle moves against the clock change played
  // (fatLastWrite).
  FatVolumes,
};

inline constexpr int kBehaviours = static_cast<int>(Windows::FatVolumes) + 1;

// ---- 2. Which are played ---------------------------------------------------------

inline constexpr long kUntilStopped = -1;

// Every behaviour is off until play() switches it on for the next `calls`
// calls where it shows (kUntilStopped: until stop()).
class Played {
 public:
  void play(Windows behaviour, long calls) { left_[index(behaviour)] = calls; }
  void stop() { std::fill(left_, left_ + kBehaviours, 0); }

  // Whether this call plays the behaviour; counts the call.
  bool take(Windows behaviour) {
    long &left = left_[index(behaviour)];
    if (left == 0) return false;
    if (left > 0) --left;
    return true;
  }
  // Whether it is played, without counting a call.
  bool on(Windows behaviour) const { return left_[index(behaviour)] != 0; }

 private:
  static int index(Windows behaviour) { return static_cast<int>(behaviour); }
  long left_[kBehaviours] = {};
};

// ---- 3. The rules ------------------------------------------------------------------

// RoundedGlobalSize: the size reported for a block of `size` bytes.
inline unsigned long long roundedSize(unsigned long long size) {
  return size ? (size + 15) & ~15ull : 0;
}

// ClockForward and ClockBack: the shift of local time against universal
// time, in 100-ns ticks (FILETIME units); clockShift counts a call of a
// conversion, clockChange asks without counting.
inline constexpr long long kHour = 36000000000ll;
inline long long clockShift(Played &played) {
  if (played.take(Windows::ClockForward)) return kHour;
  if (played.take(Windows::ClockBack)) return -kHour;
  return 0;
}
inline long long clockChange(const Played &played) {
  if (played.on(Windows::ClockForward)) return kHour;
  if (played.on(Windows::ClockBack)) return -kHour;
  return 0;
}

// FatVolumes: the file system every volume has unless `detail` names
// another, and a last-write time (universal, in FILETIME units) as the
// volume's stored local time reads with the bias of the moment.
inline constexpr char kFat[] = "FAT32";
inline unsigned long long fatLastWrite(unsigned long long lastWrite, const Played &played) {
  return lastWrite - clockChange(played);
}

// BusyAfterClose: whether an open fails, and with which error.
inline bool refusesOpen(Played &played, bool forData) {
  return forData && played.take(Windows::BusyAfterClose);
}
inline constexpr unsigned long kBusyError = os::kErrorSharingViolation;

// BusyClipboard: the error an open of the clipboard fails with.
inline constexpr unsigned long kBusyClipboardError = os::kErrorAccessDenied;

// StaleDirectoryEntry and FrozenWriteTime: what a file reports, by its key
// (a name, a file's identity), is what it reported first.
template <class Key, class Value>
class FirstSeen {
 public:
  Value report(const Key &key, const Value &now) { return seen_.emplace(key, now).first->second; }
  void clear() { seen_.clear(); }

 private:
  std::map<Key, Value> seen_;
};

// ZeroFillingWrites: what the disk writes for writes to files, by a key of
// each file.  A file starts out written up to the length it has when first
// met; a write beyond that writes the zeros of the gap first; a cut (a new
// end at `at`) forgets what lay beyond it, and a longer end only reserves.
template <class Key>
class ZeroFill {
 public:
  void write(const Key &key, unsigned long long length, unsigned long long at,
             unsigned long long put) {
    unsigned long long &written = writtenOf(key, length);
    if (!put) return;
    if (at > written) disk_ += at - written;
    disk_ += put;
    written = std::max(written, at + put);
  }
  void end(const Key &key, unsigned long long length, unsigned long long at) {
    unsigned long long &written = writtenOf(key, length);
    written = std::min(written, at);
  }
  unsigned long long diskBytes() const { return disk_; }
  void clear() {
    written_.clear();
    disk_ = 0;
  }

 private:
  unsigned long long &writtenOf(const Key &key, unsigned long long length) {
    return written_.emplace(key, length).first->second;
  }
  std::map<Key, unsigned long long> written_;
  unsigned long long disk_ = 0;
};

}  // namespace qelvm::test
