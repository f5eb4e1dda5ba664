// Disk and file queries: existence, physical size, free space (also of a
// share measured through a temporary drive letter) and temporary names.
//
//   1. Existence
//   2. Free space
//   3. Physical size
//   4. Temporary names
#include <string.h>

#include "fm/buffer.h"
#include "fm/native.h"
#include "fm/os.h"
#include "fm/registry.h"
#include "fm/sizecore.h"
#include "qelvm32.h"
#include "util/path_core.h"

using namespace qelvm;
using namespace qelvm::fm;

// ---- 1. Existence ----------------------------------------------------------

namespace {

bool hasWildcards(const char *name) { return strpbrk(name, "*?") != nullptr; }

// Whether a name without wildcards exists, by its attributes: 0 when it
// does, else the status of the refusal.  This answers where the directory
// search cannot: the search finds no entry for a drive root ("C:\") or
// for a directory written with its trailing backslash, and fails with 2
// (file not found).  Where the attributes are refused for a file that is
// there (on Windows a file the system holds open, such as pagefile.sys,
// gives a sharing violation; a file in a directory that may be listed but
// not opened, access denied) the directory search, which reads only the
// directory, answers instead: *answered is false then.  When it answers
// that the name is not there, the status says why (2 or 3).
VMError existsByAttributes(const char *name, bool *answered) {
  *answered = true;
  VMDWord attributes;
  const VMError status = os::attributesOf(name, &attributes);
  *answered = status == 0 || status == os::kErrorFileNotFound || status == os::kErrorPathNotFound;
  return status;
}

}  // namespace

/* ===== FMFileExists (QELVM32.@29) ===== */
// 1 when name exists: a file or a directory (a drive root and a directory
// written with its trailing backslash included), or, for a name with
// wildcards, anything that matches them.  Otherwise 0, with *status (if
// given): 2 for an empty name, VME_NOSPEC for a null FileSpec, else the
// mapped error of the lookup (0xFFFF for a name without its zero inside
// the field).
extern "C" VMBool QELVMAPI FMFileExists(FileSpec *spec, VMError *status) {
  VMError result;
  if (!spec) {
    result = VME_NOSPEC;
  } else if (spec->name[0] == 0) {
    result = os::kErrorFileNotFound;
  } else {
    bool answered = false;
    if (nameTerminated(*spec) && !hasWildcards(spec->name)) {
      result = existsByAttributes(spec->name, &answered);
      if (result == 0) return 1;
    }
    if (!answered) {
      FileFacts entry;
      result = findByName(spec, &entry);
      if (result == 0) return 1;
    }
  }
  if (status) *status = result;
  return 0;
}

// ---- 2. Free space ---------------------------------------------------------

namespace {

// Measures `remote` through the first free drive letter from a to y,
// connected for this call only.  The connection is forced away afterwards
// whatever the measurement gave.
bool askThroughDrive(const char *remote, os::DiskGeometry &g) {
  VMDWord used = os::drivesInUse();
  int letter = 0;
  while (letter < 25 && (used & (1u << letter))) ++letter;
  if (letter == 25) return false;
  char local[3] = {'a', ':', 0};
  local[0] = (char)(local[0] + letter);
  if (!os::connectDrive(remote, local)) return false;
  char root[4] = {local[0], ':', '\\', 0};
  bool ok = os::diskGeometry(root, &g);
  os::disconnectDrive(local);
  return ok;
}

}  // namespace

/* ===== FMGetDiskFreeSpace (QELVM32.@155) ===== */
// 1 with the four values delivered (through each non-null pointer), 0 when
// the disk could not be measured.  A null path asks about the current drive.
extern "C" VMBool QELVMAPI FMGetDiskFreeSpace(const char *path, VMDWord *sectorsPerCluster,
                                              VMDWord *bytesPerSector, VMDWord *freeClusters,
                                              VMDWord *totalClusters) {
  char root[kPathRoom] = "";
  if (path) rootPathName(path, root, sizeof root);
  os::DiskGeometry g;
  if (!os::diskGeometry(path ? root : nullptr, &g)) {
    // The platform cannot measure it directly (a share on some platforms):
    // connect it to a drive letter for the moment of the query.  The share
    // root is named without its closing backslash, as connections take it.
    char remote[kPathRoom];
    if (path) {
      strcpy(remote, root);
      size_t n = strlen(remote);
      if (n > 3 && remote[n - 1] == '\\') remote[n - 1] = 0;
    } else if (!os::currentDirectory(remote)) {
      return 0;
    }
    if (!askThroughDrive(remote, g)) return 0;
  }
  if (sectorsPerCluster) *sectorsPerCluster = g.sectorsPerCluster;
  if (bytesPerSector) *bytesPerSector = g.bytesPerSector;
  if (freeClusters) *freeClusters = g.freeClusters;
  if (totalClusters) *totalClusters = g.totalClusters;
  return 1;
}

// ---- 3. Physical size ------------------------------------------------------

/* ===== FMGetPhysSize (QELVM32.@30) ===== */
// Bytes the file takes: for a native file its length rounded up to whole
// allocation units of its disk (0 for a file of 2^31 bytes or more, beyond
// the native limit); for an installed file system its logical
// length (a closed file is opened and closed again, an open one keeps its
// position).  0 when it cannot be had, also when pending buffered data
// cannot be written out.
extern "C" VMDWord QELVMAPI FMGetPhysSize(FileSpec *spec) {
  if (!spec) return 0;
  // Pending data count in the size; a failed write-out of them is a failure
  // too, or the size would stand for bytes the file does not hold.
  if (spec->bufSlot && FMBufSync(spec, kBufSyncWrite) != 0) return 0;
  if (spec->fsId == 0) {
    char full[kPathRoom];
    if (!nameTerminated(*spec)) return 0;
    if (!os::fullPath(spec->name, full)) return 0;
    VMDWord sectorsPerCluster, bytesPerSector;
    if (!FMGetDiskFreeSpace(full, &sectorsPerCluster, &bytesPerSector, nullptr, nullptr)) return 0;
    unsigned long long unit = (unsigned long long)sectorsPerCluster * bytesPerSector;
    // The file's own length (factsOf), not its directory entry's, which
    // lags behind a file open elsewhere; all of it, so that a file beyond
    // the native limit gives 0 rather than the size of its low 32 bits.
    FileFacts facts;
    if (factsOf(spec, facts) || facts.length >= kNativeLimit) return 0;
    return unit > 0xFFFFFFFFull ? 0 : roundToUnits((VMDWord)facts.length, (VMDWord)unit);
  }
  bool wasOpen = (spec->flags & FSF_OPEN) != 0;
  if (!wasOpen && dispatch(kOpOpen, spec, FM_MODE_READ) != 0) return 0;
  VMDWord pos = spec->curPos;
  VMDWord length = FMGetEOF(spec);
  if (wasOpen) {
    FMSeek(spec, pos);
  } else {
    dispatch(kOpClose, spec);
  }
  return length;
}

// ---- 4. Temporary names ----------------------------------------------------

namespace {

// Directory part of a path, up to and including its last backslash (the
// backslash is kept so that the root of a drive stays the root); the whole
// path when it has none.
void directoryOf(const char *path, char *dir) {
  strcpy(dir, path);
  if (size_t end = directoryLength(dir, os::isLeadByte, Separators::kBackslash)) dir[end] = 0;
}

}  // namespace

/* ===== FMCreateTempName (QELVM32.@146) ===== */
// 0 with the new file's path in name; 0xFFFF when FSF_TEMP is clear;
// VME_TEMP when no directory was usable; VME_NOSPEC for a null FileSpec.  On
// failure the FileSpec is unchanged.
extern "C" VMError QELVMAPI FMCreateTempName(FileSpec *spec) {
  if (!spec) return VME_NOSPEC;
  if (!(spec->flags & FSF_TEMP)) return VME_FAILED;
  char dir[kPathRoom], made[kPathRoom];
  if (spec->name[0] != 0) {
    if (!nameTerminated(*spec)) return VME_TEMP;
    directoryOf(spec->name, dir);
  } else {
    if (!os::tempDirectory(dir)) return VME_TEMP;
  }
  if (!makeTempFileIn(dir, spec->tag, made)) {
    // Once more beside the host's executable.
    char module[kPathRoom];
    if (!os::modulePath(module)) return VME_TEMP;
    directoryOf(module, dir);
    if (!makeTempFileIn(dir, spec->tag, made)) return VME_TEMP;
  }
  strcpy(spec->name, made);
  return 0;
}
