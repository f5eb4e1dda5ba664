// Native files: everything the file manager does to a file of fsId 0, as
// the slots of kNativeFiles (kind_core.h), over the platform room.  All
// state lives in the FileSpec; osHandle 0 means no handle is held.
//
//   1. A FileSpec's name and the platform
//   2. Giving up and taking back the handle
//   3. Opening, and the write-access check's commit
//   4. Transfers, length, flush
//   5. By name: remove, same file, times, rename, physical size
//   6. The kind
#include "fm/native_core.h"

#include <cstring>

#include "fm/kind_core.h"
#include "fm/open_core.h"
#include "fm/queries_core.h"
#include "fm/registry_core.h"
#include "fm/times_core.h"
#include "fm/transfer_core.h"
#include "fm/wholefile_core.h"
#include "frame/status_core.h"
#include "os/error.h"
#include "os/paths.h"
#include "os/process.h"
#include "os/time.h"
#include "util/path_core.h"

namespace qelvm::fm {

// ---- 1. A FileSpec's name and the platform -------------------------------------

namespace {

// What fills the name of a path that does not fit: a character no Windows
// file name may hold and no wildcard, so that a host that reads the field
// (or cuts and terminates it itself) finds no file by it either.
constexpr char kNoName = '|';

VMError nameTooLong() { return statusFromOsError(os::kErrorFilenameExcedRange); }

// The status of a position the platform cannot reach: a native length at
// or beyond kNativeLimit.
VMError tooLongStatus() { return statusFromOsError(os::kErrorNegativeSeek); }

// The sharing a native file's flags ask for: others may always read, and
// write too when it was opened in mode 300.
os::Sharing sharingOf(const FileSpec *spec) {
  return (spec->flags & FSF_SHAREWRITE) ? os::Sharing::kReadWrite : os::Sharing::kRead;
}

// ---- What the library knows of the handles it holds ----------------------
//
// The library holds its files' handles, so it knows where each handle's
// file pointer is (a transfer already there needs no seek), and, where no
// other handle can change the file's length (othersMayWrite false: the
// open's sharing lets no other writer in and the file is not detached),
// the length once asked.  A note per handle, in a small table indexed by
// the handle's value; a note another handle has taken over only costs a
// question to the platform.  Every open of a data handle (openByName)
// makes its note afresh, so a note never outlives its handle's value.

struct HandleNote {
  os::FileHandle handle;  // 0: free
  VMDWord pointer;        // where the file pointer is, while pointerKnown
  VMDWord length;         // the file's length, while lengthKnown
  bool pointerKnown;
  bool lengthKnown;
};

constexpr unsigned kHandleNotes = 64;
HandleNote g_notes[kHandleNotes];

// Handle values are multiples of 4 on Windows.
HandleNote &slotOf(os::FileHandle file) { return g_notes[(file >> 2) % kHandleNotes]; }

// The handle's note, or null when it has none.
HandleNote *noteOf(os::FileHandle file) {
  HandleNote &note = slotOf(file);
  return note.handle == file ? &note : nullptr;
}

// The handle's note, taken over (knowing nothing) when it has none.
HandleNote &takeNote(os::FileHandle file) {
  HandleNote &note = slotOf(file);
  if (note.handle != file) note = {file, 0, 0, false, false};
  return note;
}

// The pointer is at pos.  Positions at or beyond the native limit are not
// noted: a transfer there must meet the platform's refusal.
void notePointer(os::FileHandle file, unsigned long long pos) {
  HandleNote &note = takeNote(file);
  note.pointerKnown = pos < kNativeLimit;
  note.pointer = static_cast<VMDWord>(pos);
}

bool pointerAt(os::FileHandle file, VMDWord pos) {
  const HandleNote *note = noteOf(file);
  return note && note->pointerKnown && note->pointer == pos;
}

// After a transfer that failed, where the pointer went and whether the
// file grew are unknown.
void forgetAll(os::FileHandle file) {
  if (HandleNote *note = noteOf(file)) note->pointerKnown = note->lengthKnown = false;
}

// The platform's open on a native FileSpec's name (a name without its
// terminator fails as an over-long path does).  A new handle's pointer is
// at the start; a file just created or emptied has length 0.
VMError openByName(const FileSpec *spec, os::Access access, os::Sharing sharing,
                   os::Disposition disposition, os::FileHandle *file) {
  *file = 0;
  if (!nameTerminated(*spec)) return nameTooLong();
  const VMError status = os::openFile(spec->name, access, sharing, disposition, file);
  if (status == VME_OK) {
    const bool emptied = disposition == os::Disposition::kCreateAlways;
    slotOf(*file) = {*file, 0, 0, true, emptied};
  }
  return status;
}

// The open of a file the record holds open without a handle (a take-back,
// the write-access check's reopen).  Antivirus scanners, indexers and sync
// clients open a file right after another program closes it, and can
// refuse it for that moment (a sharing or lock violation): such a refusal
// is tried again, QELVM_REOPEN_TRIES times in all, QELVM_REOPEN_PAUSE_MS
// apart (qelvm32.h states the bound).  Any other failure ends it at once.
VMError reopenByName(const FileSpec *spec, os::Access access, os::FileHandle *file) {
  for (int tries = 1;; ++tries) {
    const VMError status =
        openByName(spec, access, sharingOf(spec), os::Disposition::kExisting, file);
    const bool busy = status == os::kErrorSharingViolation || status == os::kErrorLockViolation;
    if (!busy || tries == QELVM_REOPEN_TRIES) return status;
    os::pause(QELVM_REOPEN_PAUSE_MS);
  }
}

// Moves the file pointer to pos from the start: VME_OK, the mapped error
// (also for pos at or above 2^31, which the platform's signed distance
// cannot reach), or VME_TRANSFER when the pointer lands elsewhere.  No
// platform call when the pointer is there already.
VMError seekTo(os::FileHandle file, VMDWord pos) {
  if (pointerAt(file, pos)) return VME_OK;
  VMDWord landed = 0;
  VMError status = os::seek(file, pos, &landed);
  if (status == VME_OK) status = landed == pos ? VME_OK : VME_TRANSFER;
  if (status == VME_OK) {
    notePointer(file, pos);
  } else {
    forgetAll(file);
  }
  return status;
}

// The short open: attribute access only, which sharing never refuses,
// shared for everything.  A directory is refused.
VMError openForAttributes(const char *name, os::FileHandle *file) {
  return os::openFile(name, os::Access::kAttributes, os::Sharing::kAll, os::Disposition::kExisting,
                      file);
}

}  // namespace

void fmWInitFS(FileSpec *spec, const char *path, VMDWord tag) {
  std::memset(spec, 0, sizeof *spec);
  spec->tag = tag;
  if (!path || path[0] == 0) {
    spec->flags = FSF_TEMP;
    return;
  }
  if (path[1] == ':' && path[2] == 0) {
    spec->name[0] = path[0];
    spec->name[1] = ':';
    spec->flags = FSF_TEMP;
    return;
  }
  // A full form that does not fit fills name with kNoName: a field without
  // a terminator names no file, so every later open, create or copy of the
  // record fails with its status.  Left empty, the name would make the
  // next create a temporary file instead.
  if (!os::fullPath(path, spec->name)) std::memset(spec->name, kNoName, sizeof spec->name);
}

VMError findByName(const FileSpec *spec, FileFacts *entry) {
  if (!nameTerminated(*spec)) return nameTooLong();
  return os::findFirst(spec->name, entry);
}

VMError factsByName(const FileSpec *spec, FileFacts &facts) {
  if (nameTerminated(*spec) && !std::strpbrk(spec->name, "*?")) {
    os::FileHandle file;
    if (openForAttributes(spec->name, &file) == VME_OK) {
      const bool had = os::factsOf(file, &facts) == VME_OK;
      os::closeFile(file);
      if (had) return VME_OK;
    }
  }
  return findByName(spec, &facts);
}

VMError factsOf(const FileSpec *spec, FileFacts &facts) {
  if (spec->osHandle && os::factsOf(spec->osHandle, &facts) == VME_OK) return VME_OK;
  return factsByName(spec, facts);
}

bool oneFile(const char *a, const char *b, bool *known) {
  *known = false;
  os::FileHandle fileA, fileB;
  if (openForAttributes(a, &fileA)) return false;
  if (openForAttributes(b, &fileB)) {
    os::closeFile(fileA);
    return false;
  }
  bool same = false;
  unsigned long long indexA = 0, indexB = 0;
  if (os::indexOf(fileA, &indexA) == VME_OK && os::indexOf(fileB, &indexB) == VME_OK && indexA &&
      indexB) {
    *known = true;
    if (indexA == indexB) {
      FileIdentity idA, idB;
      *known = os::identityOf(fileA, &idA) == VME_OK && os::identityOf(fileB, &idB) == VME_OK;
      same = *known && idA.volume == idB.volume && idA.index == idB.index;
    }
  }
  os::closeFile(fileB);
  os::closeFile(fileA);
  return same;
}

bool makeTempFileIn(const char *dir, VMDWord tag, char *made) {
  // The tag's bytes up to the first zero; the platform uses at most three.
  char prefix[sizeof tag + 1] = {};
  std::memcpy(prefix, &tag, sizeof tag);
  if (!os::tempFileName(dir, prefix, made)) return false;
  // On a volume out of free directory entries the platform can give a
  // number although it made no file: the name counts only when its file
  // is there.
  VMDWord attributes;
  return os::attributesOf(made, &attributes) == VME_OK && !(attributes & os::kAttributeDirectory);
}

// ---- 2. Giving up and taking back the handle ---------------------------------------

void releaseHandle(FileSpec *spec) {
  if (!spec->osHandle) return;
  os::closeFile(spec->osHandle);
  spec->osHandle = 0;
  // Taken after the library's own writes, and after the close (which can
  // still move the time), so only another program's later change can make
  // the file newer than this stamp.
  if (spec->flags & FSF_DETACHED) {
    FileFacts facts;
    spec->savedStamp = factsOf(spec, facts) == VME_OK ? releaseStamp(spec, facts) : 0;
  }
}

VMError acquireHandle(FileSpec *spec) {
  const os::Access access = (spec->flags & FSF_WRITE) ? os::Access::kReadWrite : os::Access::kRead;
  // A file that counts as open is taken back; a closed one (a length asked
  // of a FileSpec that is not open) is only opened.
  os::FileHandle file;
  if (VMError status = (spec->flags & FSF_OPEN) ? reopenByName(spec, access, &file)
                                                : openByName(spec, access, sharingOf(spec),
                                                             os::Disposition::kExisting, &file)) {
    spec->flags &= ~FSF_OPEN;
    return status;
  }
  spec->osHandle = file;

  VMError status = seekTo(file, spec->curPos);
  if (status == VME_OK && (spec->flags & FSF_DETACHED)) {
    FileFacts now;
    status = factsOf(spec, now);
    if (status == VME_OK) status = changeSince(spec, now);
  }
  if (status) {
    os::closeFile(file);
    spec->osHandle = 0;
    spec->flags &= ~FSF_OPEN;
  }
  return status;
}

VMError diskTime(FileSpec *spec, bool byHandle, DosDateTime *out) {
  if (!spec->name[0]) return os::kErrorFileNotFound;
  FileFacts facts;
  if (VMError status = byHandle ? factsOf(spec, facts) : factsByName(spec, facts)) return status;
  return localStamp(facts.lastWrite, *out);
}

namespace {

// The handle for one operation: taken back by name when none is held.
// VME_OK or acquireHandle's status.
VMError holdNative(FileSpec *spec) { return spec->osHandle ? VME_OK : acquireHandle(spec); }

// A detached file gives its handle up at the end of every operation.
void endNative(FileSpec *spec) {
  if (spec->flags & FSF_DETACHED) releaseHandle(spec);
}

// ---- 3. Opening, and the write-access check's commit ----------------------------------

// Makes a new, empty file with a unique name in the temporary directory,
// named after the prefix in tag, and gives its path through path (260
// bytes).  VME_OK or VME_TEMP.
VMError makeTempFile(VMDWord tag, char *path) {
  char dir[kPathRoom];
  return os::tempDirectory(dir) && makeTempFileIn(dir, tag, path) ? VME_OK : VME_TEMP;
}

VMError commitAndReopen(FileSpec *spec);

// An unnamed FileSpec gets a temporary file when created.  VME_OK,
// VME_TEMP, VME_CREATE, VME_OPEN or the write-access check's status.
VMError nativeOpen(FileSpec *spec, bool create, VMDWord mode) {
  if (!spec->name[0]) spec->flags |= FSF_TEMP;
  bool temp = create && (spec->flags & FSF_TEMP);
  bool forWrite = create || isWriteMode(mode);

  // The temporary file's path reaches name only once it is open, so a
  // failed open leaves name as it was and no stray file behind.
  FileSpec target = *spec;
  if (temp) {
    VMError status = makeTempFile(spec->tag, target.name);
    if (status) return status;
  }
  os::FileHandle file;
  if (openByName(&target, forWrite ? os::Access::kReadWrite : os::Access::kRead,
                 mode == FM_MODE_SHAREWRITE ? os::Sharing::kReadWrite : os::Sharing::kRead,
                 create ? os::Disposition::kCreateAlways : os::Disposition::kExisting, &file)) {
    if (temp) os::deleteFile(target.name);
    return temp ? VME_TEMP : create ? VME_CREATE : VME_OPEN;
  }
  if (temp) std::memcpy(spec->name, target.name, sizeof spec->name);

  VMByte flags = spec->flags & ~(FSF_TEMP | FSF_WRITE | FSF_SHAREWRITE | FSF_DETACHED);
  if (temp) flags |= FSF_TEMP;
  if (forWrite) flags |= FSF_WRITE;
  if (mode == FM_MODE_SHAREWRITE) flags |= FSF_SHAREWRITE;
  spec->flags = flags | FSF_OPEN;
  spec->osHandle = file;
  spec->curPos = 0;

  // The write-access check (the buffering layer has nothing to write out
  // or drop yet); a file that fails it is closed again.
  if (forWrite) {
    VMError status = commitAndReopen(spec);
    if (status) {
      releaseHandle(spec);
      spec->flags &= ~(FSF_MARK | FSF_OPEN);
      return status;
    }
  }
  return VME_OK;
}

// The check proper: commit by re-stamping, close, reopen at curPos.
VMError commitAndReopen(FileSpec *spec) {
  if (!(spec->flags & FSF_WRITE) || !spec->osHandle) return VME_OK;

  // Setting the last-write time it already has makes the platform commit
  // the file; the stamp keeps the packed form's two-second granularity.
  DosDateTime stamp = 0;
  VMError status = diskTime(spec, true, &stamp);
  if (status) return status;
  os::FileTime utc;
  status = dosDateTimeToUniversal(stamp, &utc);
  if (status == VME_OK) status = os::setLastWrite(spec->osHandle, utc);
  if (status) return status;

  // No critical-error boxes while the file is closed and reopened; the
  // host's own error mode comes back afterwards.
  const unsigned savedMode = os::quietErrorMode();
  if (os::closeFile(spec->osHandle)) {
    spec->osHandle = 0;
    spec->flags &= ~FSF_OPEN;
    status = VME_ACCESS;
  } else if (spec->flags & FSF_OPEN) {
    os::FileHandle file;
    status = reopenByName(spec, os::Access::kReadWrite, &file);
    if (status) {
      spec->osHandle = 0;
      spec->flags &= ~FSF_OPEN;
    } else {
      spec->osHandle = file;
      status = seekTo(file, spec->curPos);
      if (status) {
        os::closeFile(file);
        spec->osHandle = 0;
      }
    }
  } else {
    spec->osHandle = 0;
  }
  os::restoreErrorMode(savedMode);
  return status;
}

// ---- 4. Transfers, length, flush ------------------------------------------------------

// One platform read of count bytes at pos (the seek folded into it unless
// the pointer is there already): VME_OK with *got bytes (fewer at the end
// of the file), or the status.
VMError readAtPos(os::FileHandle file, VMDWord pos, VMDWord count, void *buffer, VMDWord *got) {
  *got = 0;
  const VMError status = pointerAt(file, pos) ? os::read(file, buffer, count, got)
                                              : os::readAt(file, pos, buffer, count, got);
  if (status == VME_OK) {
    notePointer(file, static_cast<unsigned long long>(pos) + *got);
  } else {
    forgetAll(file);
  }
  return status;
}

VMError nativeRead(FileSpec *spec, VMDWord pos, VMDWord count, void *buffer) {
  VMError status = holdNative(spec);
  if (status) return status;
  VMDWord got = 0;
  status = readAtPos(spec->osHandle, pos, count, buffer, &got);
  if (status == VME_OK) {
    // Short reads keep what they delivered and report it; a read of
    // nothing (also of 0 bytes) is a failure and leaves curPos.
    status = got != 0 && got == count ? VME_OK : VME_TRANSFER;
    if (got) spec->curPos = pos + got;
  }
  endNative(spec);
  return status;
}

// The buffering layer's fill: as many bytes as the file holds at pos, up
// to count, in one platform read (no length asked: a read at the end
// delivers what is there).
VMError nativeReadUpTo(FileSpec *spec, VMDWord pos, VMDWord count, void *buffer, VMDWord *got) {
  *got = 0;
  VMError status = holdNative(spec);
  if (status) return status;
  status = readAtPos(spec->osHandle, pos, count, buffer, got);
  if (status == VME_OK && *got == 0) status = VME_TRANSFER;  // at or past the end
  endNative(spec);
  return status;
}

VMError nativeWrite(FileSpec *spec, VMDWord pos, VMDWord count, const void *buffer) {
  VMError status = holdNative(spec);
  if (status) return status;
  const os::FileHandle file = spec->osHandle;
  // A write that the platform reports done but short (some pass a short
  // write of the file system underneath through, e.g. as a disk fills)
  // is continued: only a failure or a write of nothing ends it, so a full
  // disk reports VME_DISKFULL instead of a short transfer.  Each round moves at
  // least one byte.  The first round positions (unless the pointer is
  // there already), the others go on from where it left the pointer.
  // A write of nothing only positions (the file does not grow).
  const char *bytes = static_cast<const char *>(buffer);
  VMDWord total = 0;
  bool positioned = pointerAt(file, pos);
  if (count == 0) status = seekTo(file, pos);
  while (status == VME_OK && total < count) {
    VMDWord put = 0;
    status = positioned ? os::write(file, bytes + total, count - total, &put)
                        : os::writeAt(file, pos, bytes, count, &put);
    positioned = true;
    if (status || put == 0) break;  // a full disk gives VME_DISKFULL
    total += put;
  }
  if (status == VME_OK) {
    status = total == count ? VME_OK : VME_TRANSFER;
    spec->curPos = pos + total;
    const unsigned long long end = static_cast<unsigned long long>(pos) + total;
    notePointer(file, end);
    HandleNote &note = takeNote(file);
    if (note.lengthKnown && total && end > note.length) {
      note.lengthKnown = end < kNativeLimit;
      note.length = static_cast<VMDWord>(end);
    }
  } else {
    forgetAll(file);
  }
  endNative(spec);
  return status;
}

bool nativeSpans(const FileSpec *spec) { return !(spec->flags & FSF_DETACHED); }

bool nativeOthersMayWrite(const FileSpec *spec) {
  return (spec->flags & (FSF_SHAREWRITE | FSF_DETACHED)) != 0;
}

bool nativeLengthKnown(const FileSpec *spec) {
  const HandleNote *note = spec->osHandle ? noteOf(spec->osHandle) : nullptr;
  return note && note->lengthKnown && !nativeOthersMayWrite(spec);
}

VMError nativeLength(FileSpec *spec, VMDWord &length) {
  length = 0;
  // A closed or detached file holds the handle only for the query.
  if (VMError taken = holdNative(spec)) return taken;
  const os::FileHandle file = spec->osHandle;
  // Known without asking where no other handle can change it.
  const bool others = nativeOthersMayWrite(spec);
  if (const HandleNote *note = noteOf(file); note && note->lengthKnown && !others) {
    spec->curPos = length = note->length;
    return VME_OK;
  }
  // All 64 bits of it: a file beyond the native limit has no length here
  // (its status), never the length of its low bits.
  unsigned long long end = 0;
  VMError status = os::seekEnd(file, &end);
  if (status == VME_OK && end >= kNativeLimit) {
    status = tooLongStatus();
    forgetAll(file);
  } else if (status == VME_OK) {
    length = static_cast<VMDWord>(end);
    notePointer(file, end);
    HandleNote &note = takeNote(file);
    note.lengthKnown = !others;
    note.length = length;
  } else {
    forgetAll(file);
  }
  if (!(spec->flags & FSF_OPEN) || (spec->flags & FSF_DETACHED)) releaseHandle(spec);
  spec->curPos = length;
  return status;
}

VMError nativeSetLength(FileSpec *spec, VMDWord newLength, Growth growth) {
  // Acting on a length that could not be had would cut or fill the file
  // in the wrong place (a failed query reads as 0).  The buffering layer's
  // step has run: no pending run reaches past the file's own end.
  VMDWord current;
  VMError status = nativeLength(spec, current);
  if (status) return status;
  if (current > newLength || (current < newLength && growth == Growth::kReserve)) {
    // Reserving writes nothing: a write beyond what was written makes NTFS
    // write zeros over the gap first, so a caller that writes every byte
    // of the new length anyway (the copy) reserves, or its file would be
    // written twice.  A full disk still shows at once.
    status = holdNative(spec);
    if (status) return status;
    const os::FileHandle file = spec->osHandle;
    status = seekTo(file, newLength);
    if (status == VME_OK) status = os::setEnd(file);
    if (status == VME_OK) {
      HandleNote &note = takeNote(file);
      note.lengthKnown = !nativeOthersMayWrite(spec);
      note.length = newLength;
    } else {
      forgetAll(file);
    }
    endNative(spec);
  } else if (current < newLength) {
    static const char kFill = ' ';
    status = nativeWrite(spec, newLength - 1, 1, &kFill);
  }
  return status;
}

// Commits what the platform holds by closing the handle; an attached file
// then takes it back at curPos (its status is the result), a detached one
// stays without.
VMError nativeFlush(FileSpec *spec) {
  releaseHandle(spec);
  return (spec->flags & FSF_DETACHED) ? VME_OK : acquireHandle(spec);
}

// ---- 5. By name: remove, same file, times, rename, physical size ------------------------

void nativeRemove(FileSpec *spec) {
  if (nameTerminated(*spec)) os::deleteFile(spec->name);
}

VMBool nativeSameFile(FileSpec *a, FileSpec *b) {
  if (!nameTerminated(*a) || !nameTerminated(*b)) return 0;
  return sameNativeFile(a->name, b->name) ? 1 : 0;
}

// The file's own time (factsOf): its handle's, or a short open's; the
// directory search only for wildcards, directories and files the short
// open is refused for.
VMError nativeTime(FileSpec *spec, DosDateTime *out) { return diskTime(spec, true, out); }

// An open native file: VME_OK or VME_FAILED.  A detached file that holds no
// handle takes it back for the moment of the call.
VMError setOpenTime(FileSpec *spec, DosDateTime value) {
  os::FileTime utc;
  if (dosDateTimeToUniversal(value, &utc)) return VME_FAILED;
  bool borrowed = spec->osHandle == 0;
  if (borrowed) {
    VMError status = acquireHandle(spec);
    if (status) return status;
  }
  VMError status = os::setLastWrite(spec->osHandle, utc) ? VME_FAILED : VME_OK;
  if (borrowed && (spec->flags & FSF_DETACHED)) releaseHandle(spec);
  return status;
}

// The stamp a copy carries: the source's own.
VMError nativeCopyStamp(FileSpec *spec, DosDateTime *stamp) {
  *stamp = 0;
  return diskTime(spec, true, stamp);
}

// The file moves on disk; an open file gives its handle up for the move
// and takes it back afterwards (under its new name when the move worked;
// the outcome of that is not reported).  `to` gives up what it holds too.
VMError nativeRename(FileSpec *from, FileSpec *to) {
  bool wasOpen = (from->flags & FSF_OPEN) != 0;
  if (wasOpen) releaseHandle(from);  // stays open without a handle
  kindOf(to).release(to);
  VMError status = moveOnDisk(from, to);
  if (wasOpen && from->osHandle == 0) acquireHandle(from);
  return status;
}

// The length rounded up to whole allocation units of the file's disk (0
// for a file of 2^31 bytes or more, beyond the native limit).
VMDWord nativePhysicalSize(FileSpec *spec) {
  char full[kPathRoom];
  if (!nameTerminated(*spec)) return 0;
  if (!os::fullPath(spec->name, full)) return 0;
  VMDWord sectorsPerCluster, bytesPerSector;
  if (!fmGetDiskFreeSpace(full, &sectorsPerCluster, &bytesPerSector, nullptr, nullptr)) return 0;
  unsigned long long unit = (unsigned long long)sectorsPerCluster * bytesPerSector;
  // The file's own length (factsOf), not its directory entry's, which can
  // lag (os/files.h); all of it, so that a file beyond the native limit
  // gives 0 rather than the size of its low 32 bits.
  FileFacts facts;
  if (factsOf(spec, facts) || facts.length >= kNativeLimit) return 0;
  return unit > 0xFFFFFFFFull ? 0 : roundToUnits((VMDWord)facts.length, (VMDWord)unit);
}

bool nativePresent(FileSpec *spec) { return fmFileExists(spec, nullptr) != 0; }

}  // namespace

// ---- 6. The kind ------------------------------------------------------------------------

const FileKind kNativeFiles = {
    .open = nativeOpen,
    .close = releaseHandle,
    .commit = commitAndReopen,
    .hold = holdNative,
    .release = releaseHandle,
    .read = nativeRead,
    .write = nativeWrite,
    .readUpTo = nativeReadUpTo,
    .spans = nativeSpans,
    .othersMayWrite = nativeOthersMayWrite,
    .lengthKnown = nativeLengthKnown,
    .length = nativeLength,
    .setLength = nativeSetLength,
    .flush = nativeFlush,
    .remove = nativeRemove,
    .sameFile = nativeSameFile,
    .time = nativeTime,
    .setTime = setOpenTime,
    .setTimeOpens = true,  // a closed file is opened for the moment of the call
    .rename = nativeRename,
    .renameReopens = false,
    .physicalSize = nativePhysicalSize,
    .present = nativePresent,
    .copyStamp = nativeCopyStamp,
};

}  // namespace qelvm::fm
