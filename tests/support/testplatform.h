// The test platform: the room's functions (src/os) for logic that builds
// natively, each forwarding through a slot of one table per concern.  The
// slots are first the in-memory store's (memstore.h); a test replaces a
// slot to see or change a call, and calls the one it replaced.  The
// Windows behaviours of the catalogue (windows.h) are played the same
// way: play() puts a slot in front of the store's that applies the
// behaviour's rule.
//
//   1. The tables
//   2. Playing Windows behaviours
#pragma once

#include <functional>
#include <string>

#include "os/disks.h"
#include "os/error.h"
#include "os/files.h"
#include "os/memory.h"
#include "os/paths.h"
#include "os/process.h"
#include "os/text.h"
#include "os/time.h"
#include "support/windows.h"

namespace qelvm::test {

// ---- 1. The tables ------------------------------------------------------------------

// A slot of the function `name` of the room, with its signature.
#define QELVM_SLOT(name) std::function<decltype(os::name)> name

struct FileSlots {
  QELVM_SLOT(openFile);
  QELVM_SLOT(closeFile);
  QELVM_SLOT(seek);
  QELVM_SLOT(seekEnd);
  QELVM_SLOT(read);
  QELVM_SLOT(write);
  QELVM_SLOT(readAt);
  QELVM_SLOT(writeAt);
  QELVM_SLOT(setEnd);
  QELVM_SLOT(factsOf);
  QELVM_SLOT(identityOf);
  QELVM_SLOT(indexOf);
  QELVM_SLOT(setLastWrite);
  QELVM_SLOT(attributesOf);
  QELVM_SLOT(attributeFacts);
  QELVM_SLOT(clearAttributes);
  QELVM_SLOT(findFirst);
  QELVM_SLOT(deleteFile);
  QELVM_SLOT(moveFile);
  QELVM_SLOT(moveReplacing);
  QELVM_SLOT(setStorageTime);
};

struct PathSlots {
  QELVM_SLOT(fullPath);
  QELVM_SLOT(shortPath);
  QELVM_SLOT(executablePath);
  QELVM_SLOT(currentDirectory);
  QELVM_SLOT(tempDirectory);
  QELVM_SLOT(tempFileName);
  QELVM_SLOT(moveToFreshName);
  QELVM_SLOT(copyToFreshName);
  QELVM_SLOT(linkToFreshName);
};

struct TextSlots {
  QELVM_SLOT(sameName);
  QELVM_SLOT(isLeadByte);
};

struct DiskSlots {
  QELVM_SLOT(diskGeometry);
  QELVM_SLOT(fileSystemOf);
  QELVM_SLOT(drivesInUse);
  QELVM_SLOT(connectDrive);
  QELVM_SLOT(disconnectDrive);
};

struct TimeSlots {
  QELVM_SLOT(dosToFileTime);
  QELVM_SLOT(fileTimeToDos);
  QELVM_SLOT(localToUniversal);
  QELVM_SLOT(universalToLocal);
  QELVM_SLOT(calendarOf);
  QELVM_SLOT(now);
  QELVM_SLOT(dateText);
  QELVM_SLOT(timeText);
  QELVM_SLOT(pause);
};

struct MemorySlots {
  QELVM_SLOT(allocBlock);
  QELVM_SLOT(lockBlock);
  QELVM_SLOT(unlockBlock);
  QELVM_SLOT(freeBlock);
  QELVM_SLOT(resizeBlock);
  QELVM_SLOT(allocLocked);
  QELVM_SLOT(freeLocked);
};

struct ProcessSlots {
  QELVM_SLOT(quietErrorMode);
  QELVM_SLOT(restoreErrorMode);
};

#undef QELVM_SLOT

struct Slots {
  FileSlots files;
  PathSlots paths;
  TextSlots text;
  DiskSlots disks;
  TimeSlots time;
  MemorySlots memory;
  ProcessSlots process;
};

// The slots in force (one platform per process).
Slots &slots();

// Every slot the store's again, nothing played (MemStore::reset calls it).
void resetSlots();

// ---- 2. Playing Windows behaviours ------------------------------------------------------
//
// The catalogue's behaviours that show at the room's functions, played to
// the logic over the store: StaleDirectoryEntry (findFirst),
// TempNameWithoutFile (tempFileName), ZeroFillingWrites (write, writeAt,
// setEnd), ClockForward and ClockBack (the conversions), FrozenWriteTime
// and FatVolumes (factsOf; FatVolumes fileSystemOf too).  Each is off
// until play() switches it on for the next `calls` calls where it shows.

void play(Windows behaviour, long calls = kUntilStopped, const std::string &detail = {});
void stopPlaying();  // every behaviour off

// What the disk wrote for the library's writes, zeros over gaps included,
// since ZeroFillingWrites was switched on.
unsigned long long diskBytesWritten();

}  // namespace qelvm::test
