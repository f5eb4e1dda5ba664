// The test platform (testplatform.h): its tables, the players of the
// catalogue's behaviours over the store, and the room's functions, each
// forwarding through its slot.
//
//   1. The tables
//   2. The players
//   3. The room's functions
#include "support/testplatform.h"

#include <utility>

#include "support/memstore.h"

namespace qelvm::test {

// ---- 1. The tables --------------------------------------------------------------------

Slots &slots() {
  // Built at the first call and kept until the process ends, so the reference stays good and
  // another source file's initialisers may call this before the globals below exist. Everyone gets
  // the same object: what putInFront() changes here is what the room's functions call next.
  static Slots instance;
  return instance;
}

namespace {

// What the players keep (windows.h: the rules).
Played g_played;
// True from putInFront() until resetSlots(); stopPlaying() leaves it set, because the wrapper is
// still in its slot. The index is the enum's value, so kBehaviours must be greater than every
// behaviour passed to play().
bool g_wrapped[kBehaviours] = {};                      // the slots put in front, per behaviour
FirstSeen<std::string, os::FileFacts> g_entries;       // StaleDirectoryEntry, by the store's key
FirstSeen<unsigned long long, os::FileTime> g_frozen;  // FrozenWriteTime, by file index
ZeroFill<unsigned long long> g_written;                // ZeroFillingWrites, by file index
// The name fileSystemOf() reports while FatVolumes is on. resetSlots() does not empty it, since
// each play() of FatVolumes assigns it anew.
std::string g_fileSystem;                              // FatVolumes

}  // namespace

// Slots and flags have to be reset together. A flag left true over a fresh slot would make play()
// skip putInFront(), and the behaviour would never show; a flag cleared over a slot still wrapped
// would get a second wrapper, applying the effect twice.
void resetSlots() {
  storeSlots(slots());
  g_played.stop();
  for (bool &wrapped : g_wrapped) wrapped = false;
  g_entries.clear();
  g_frozen.clear();
  g_written.clear();
}

// ---- 2. The players ---------------------------------------------------------------------

namespace {

// Puts wrap(previous) in the slot: the new slot calls the one it replaces.
template <class F, class Wrap>
void inFront(std::function<F> &slot, Wrap wrap) {
  // The old function is moved into the wrapper before the slot is assigned, so the wrapper owns it
  // and calls it directly. Calling through the slot instead would lead back to the wrapper and
  // never end. Behaviours that share a slot stack up, the latest outermost.
  slot = wrap(std::move(slot));
}

// Changes the slots of one behaviour, once per reset; play() checks the flag first. The wrappers
// stay in place whether or not the behaviour is playing, so each asks g_played at the time of the
// call. They run the previous function first and then alter or record its outcome.
void putInFront(Windows behaviour) {
  Slots &p = slots();
  switch (behaviour) {
    case Windows::StaleDirectoryEntry:
      inFront(p.files.findFirst, [](auto previous) {
        return [previous](const char *name, os::FileFacts *entry) {
          const VMError status = previous(name, entry);
          // The status is tested before take(), so a lookup that fails is never put to take() and
          // its entry is passed on untouched.
          if (status == VME_OK && g_played.take(Windows::StaleDirectoryEntry))
            *entry = g_entries.report(store().keyOf(name), *entry);
          return status;
        };
      });
      break;
    case Windows::TempNameWithoutFile:
      inFront(p.paths.tempFileName, [](auto previous) {
        return [previous](const char *dir, const char *prefix, char *made) {
          const bool named = previous(dir, prefix, made);
          // The previous function has already made its file; erasing it from the store leaves the
          // caller with a success and a name that no file bears. It is looked up by the store's
          // key, not by the spelling in made.
          if (named && g_played.take(Windows::TempNameWithoutFile))
            store().files_.erase(store().keyOf(made));
          return named;
        };
      });
      break;
    case Windows::ZeroFillingWrites:
      // The counts of the writes as they happened: after each call, from
      // where the pointer went.
      inFront(p.files.write, [](auto previous) {
        return [previous](os::FileHandle file, const void *src, VMDWord count, VMDWord *moved) {
          const StoredFile *stored = store().fileOf(file);
          // Length and position are copied before the call because the write itself changes them.
          // With a file of 100 bytes, the pointer at 300 and 50 bytes moved, the record gets
          // length 100, position 300 and count 50; read afterwards, the gap from 100 to 300 could
          // no longer be seen.
          const unsigned long long length = stored ? stored->length : 0;
          const MemStore::Handle *h = store().handleOf(file);
          const VMDWord at = h ? static_cast<VMDWord>(h->pos) : 0;
          const VMError status = previous(file, src, count, moved);
          // The status is not asked here: a write that failed part of the way is recorded with the
          // bytes it did move. So the previous function must set *moved on failure too.
          if (stored && g_played.take(Windows::ZeroFillingWrites))
            g_written.write(stored->index, length, at, *moved);
          return status;
        };
      });
      inFront(p.files.writeAt, [](auto previous) {
        return [previous](os::FileHandle file, VMDWord pos, const void *src, VMDWord count,
                          VMDWord *moved) {
          // The position comes as an argument, so the file pointer is not consulted; only the old
          // length must be saved before the call.
          const StoredFile *stored = store().fileOf(file);
          const unsigned long long length = stored ? stored->length : 0;
          const VMError status = previous(file, pos, src, count, moved);
          if (stored && g_played.take(Windows::ZeroFillingWrites))
            g_written.write(stored->index, length, pos, *moved);
          return status;
        };
      });
      inFront(p.files.setEnd, [](auto previous) {
        return [previous](os::FileHandle file) {
          const StoredFile *stored = store().fileOf(file);
          const MemStore::Handle *h = store().handleOf(file);
          const unsigned long long length = stored ? stored->length : 0;
          const VMError status = previous(file);
          // Unlike the writes, a failed call records nothing, as the length did not change. The
          // new end is the handle's position, since setEnd() takes no length of its own.
          if (status == VME_OK && stored && h && g_played.take(Windows::ZeroFillingWrites))
            g_written.end(stored->index, length, h->pos);
          return status;
        };
      });
      break;
    case Windows::ClockForward:
    case Windows::ClockBack:
      inFront(p.time.localToUniversal, [](auto previous) {
        return [previous](os::FileTime local, os::FileTime *universal) {
          const VMError status = previous(local, universal);
          // The two conversions shift by the same amount with opposite signs, so a round trip
          // gives back the time it began with: local L becomes U - s, and converting that back
          // adds s again. The shift is asked for at each call, so it follows what is playing then.
          if (status == VME_OK) *universal -= clockShift(g_played);
          return status;
        };
      });
      inFront(p.time.universalToLocal, [](auto previous) {
        return [previous](os::FileTime universal, os::FileTime *local) {
          const VMError status = previous(universal, local);
          if (status == VME_OK) *local += clockShift(g_played);
          return status;
        };
      });
      // One pair of conversions serves both directions of the clock.
      g_wrapped[static_cast<int>(Windows::ClockForward)] = true;
      // Both flags are set whichever direction was asked for. Otherwise playing ClockBack after
      // ClockForward would wrap the conversions again and subtract the shift twice.
      g_wrapped[static_cast<int>(Windows::ClockBack)] = true;
      break;
    case Windows::FrozenWriteTime:
    case Windows::FatVolumes:
      inFront(p.files.factsOf, [](auto previous) {
        return [previous](os::FileHandle file, os::FileFacts *facts) {
          const VMError status = previous(file, facts);
          const StoredFile *stored = store().fileOf(file);
          if (status != VME_OK || !stored) return status;
          // The frozen time is chosen first and the FAT rounding applied to it after, so g_frozen
          // keeps times as the store gave them and both behaviours can play together.
          if (g_played.take(Windows::FrozenWriteTime))
            facts->lastWrite = g_frozen.report(stored->index, facts->lastWrite);
          if (g_played.on(Windows::FatVolumes))
            facts->lastWrite = fatLastWrite(facts->lastWrite, g_played);
          return status;
        };
      });
      inFront(p.disks.fileSystemOf, [](auto previous) {
        return [previous](const char *path, char *name) {
          const bool known = previous(path, name);
          // At most kFileSystemRoom - 1 characters are copied, and copy() returns how many, which
          // is where the terminator goes. A longer name is cut, and the caller's buffer must hold
          // kFileSystemRoom bytes.
          if (known && g_played.on(Windows::FatVolumes))
            g_fileSystem.copy(name, os::kFileSystemRoom - 1)[name] = 0;
          return known;
        };
      });
      g_wrapped[static_cast<int>(Windows::FrozenWriteTime)] = true;
      g_wrapped[static_cast<int>(Windows::FatVolumes)] = true;
      break;
    default:
      // Shown only at Windows calls the room hides (windows.h says which):
      // nothing to put in front.
      break;
  }
  // Also reached from the default case, so a behaviour without a wrapper is marked as dealt with.
  g_wrapped[static_cast<int>(behaviour)] = true;
}

}  // namespace

// Starts a behaviour, wrapping its slots the first time after a reset. Its earlier records are
// dropped, so a second play() does not report what the first one saw. Only FatVolumes uses detail,
// as the file system's name; an empty one means kFat.
void play(Windows behaviour, long calls, const std::string &detail) {
  if (!g_wrapped[static_cast<int>(behaviour)]) putInFront(behaviour);
  g_played.play(behaviour, calls);
  switch (behaviour) {
    case Windows::StaleDirectoryEntry: g_entries.clear(); break;
    case Windows::FrozenWriteTime: g_frozen.clear(); break;
    case Windows::ZeroFillingWrites: g_written.clear(); break;
    case Windows::FatVolumes: g_fileSystem = detail.empty() ? kFat : detail; break;
    default: break;
  }
}

// Wrappers and records stay: the slots go on forwarding, and diskBytesWritten() can still be read
// after the behaviour has stopped.
void stopPlaying() { g_played.stop(); }

// The total since ZeroFillingWrites was last played or the slots were reset, whichever came later.
unsigned long long diskBytesWritten() { return g_written.diskBytes(); }

}  // namespace qelvm::test

// ---- 3. The room's functions --------------------------------------------------------------

namespace qelvm::os {

using qelvm::test::slots;

// As in all the functions below, the slot is looked up at each call, so a wrapper put in front
// takes effect at once, even for files already open.
VMError openFile(const char *name, Access access, Sharing sharing, Disposition disposition,
                 FileHandle *file) {
  return slots().files.openFile(name, access, sharing, disposition, file);
}
VMError closeFile(FileHandle file) { return slots().files.closeFile(file); }
VMError seek(FileHandle file, VMDWord pos, VMDWord *landed) {
  return slots().files.seek(file, pos, landed);
}
VMError seekEnd(FileHandle file, unsigned long long *length) {
  return slots().files.seekEnd(file, length);
}
VMError read(FileHandle file, void *dst, VMDWord count, VMDWord *moved) {
  return slots().files.read(file, dst, count, moved);
}
VMError write(FileHandle file, const void *src, VMDWord count, VMDWord *moved) {
  return slots().files.write(file, src, count, moved);
}
VMError readAt(FileHandle file, VMDWord pos, void *dst, VMDWord count, VMDWord *moved) {
  return slots().files.readAt(file, pos, dst, count, moved);
}
VMError writeAt(FileHandle file, VMDWord pos, const void *src, VMDWord count, VMDWord *moved) {
  return slots().files.writeAt(file, pos, src, count, moved);
}
VMError setEnd(FileHandle file) { return slots().files.setEnd(file); }
VMError factsOf(FileHandle file, FileFacts *facts) { return slots().files.factsOf(file, facts); }
VMError identityOf(FileHandle file, FileIdentity *identity) {
  return slots().files.identityOf(file, identity);
}
VMError indexOf(FileHandle file, unsigned long long *index) {
  return slots().files.indexOf(file, index);
}
VMError setLastWrite(FileHandle file, FileTime lastWrite) {
  return slots().files.setLastWrite(file, lastWrite);
}
VMError attributesOf(const char *name, VMDWord *attributes) {
  return slots().files.attributesOf(name, attributes);
}
VMError attributeFacts(const char *name, NameFacts *facts) {
  return slots().files.attributeFacts(name, facts);
}
VMError clearAttributes(const char *name) { return slots().files.clearAttributes(name); }
VMError findFirst(const char *name, FileFacts *entry) {
  return slots().files.findFirst(name, entry);
}
VMError deleteFile(const char *name) { return slots().files.deleteFile(name); }
VMError moveFile(const char *from, const char *to) { return slots().files.moveFile(from, to); }
VMError moveReplacing(const char *from, const char *to) {
  return slots().files.moveReplacing(from, to);
}
bool setStorageTime(const char *name, FileTime lastWrite) {
  return slots().files.setStorageTime(name, lastWrite);
}

bool fullPath(const char *path, char *out) { return slots().paths.fullPath(path, out); }
bool shortPath(const char *path, char *out) { return slots().paths.shortPath(path, out); }
bool executablePath(char *out, std::size_t room) { return slots().paths.executablePath(out, room); }
bool currentDirectory(char *out) { return slots().paths.currentDirectory(out); }
bool tempDirectory(char *dir) { return slots().paths.tempDirectory(dir); }
// While TempNameWithoutFile plays, true means only that a name was made, not that its file exists.
bool tempFileName(const char *dir, const char *prefix, char *made) {
  return slots().paths.tempFileName(dir, prefix, made);
}
VMError moveToFreshName(const char *from, const char *dir, Fresh kind, char *made) {
  return slots().paths.moveToFreshName(from, dir, kind, made);
}
VMError copyToFreshName(const char *from, const char *dir, Fresh kind, char *made) {
  return slots().paths.copyToFreshName(from, dir, kind, made);
}
VMError linkToFreshName(const char *from, const char *dir, Fresh kind, char *made) {
  return slots().paths.linkToFreshName(from, dir, kind, made);
}

bool sameName(const char *a, const char *b) { return slots().text.sameName(a, b); }
bool isLeadByte(unsigned char byte) { return slots().text.isLeadByte(byte); }

bool diskGeometry(const char *root, DiskGeometry *geometry) {
  return slots().disks.diskGeometry(root, geometry);
}
bool fileSystemOf(const char *path, char *name) { return slots().disks.fileSystemOf(path, name); }
VMDWord drivesInUse() { return slots().disks.drivesInUse(); }
bool connectDrive(const char *remote, const char *local) {
  return slots().disks.connectDrive(remote, local);
}
void disconnectDrive(const char *local) { slots().disks.disconnectDrive(local); }

VMError dosToFileTime(DosDateTime value, FileTime *out) {
  return slots().time.dosToFileTime(value, out);
}
bool fileTimeToDos(FileTime time, DosDateTime *out) {
  return slots().time.fileTimeToDos(time, out);
}
VMError localToUniversal(FileTime local, FileTime *universal) {
  return slots().time.localToUniversal(local, universal);
}
VMError universalToLocal(FileTime universal, FileTime *local) {
  return slots().time.universalToLocal(universal, local);
}
bool calendarOf(FileTime time, Calendar *calendar) {
  return slots().time.calendarOf(time, calendar);
}
bool now(FileTime *universal) { return slots().time.now(universal); }
int dateText(const Calendar &calendar, char *out, int size) {
  return slots().time.dateText(calendar, out, size);
}
int timeText(const Calendar &calendar, char *out, int size) {
  return slots().time.timeText(calendar, out, size);
}
void pause(unsigned milliseconds) { slots().time.pause(milliseconds); }

Block allocBlock(VMDWord size) { return slots().memory.allocBlock(size); }
void *lockBlock(Block block) { return slots().memory.lockBlock(block); }
void unlockBlock(Block block) { slots().memory.unlockBlock(block); }
void freeBlock(Block block) { slots().memory.freeBlock(block); }
bool resizeBlock(Block *block, VMDWord size) { return slots().memory.resizeBlock(block, size); }
void *allocLocked(VMDWord size, bool zero) { return slots().memory.allocLocked(size, zero); }
void freeLocked(void *memory) { slots().memory.freeLocked(memory); }

unsigned quietErrorMode() { return slots().process.quietErrorMode(); }
// Takes the value that quietErrorMode() returned, so the two calls belong in pairs.
void restoreErrorMode(unsigned previous) { slots().process.restoreErrorMode(previous); }

}  // namespace qelvm::os
