// Disk and file queries: existence, physical size, free space (also of a
// share measured through a temporary drive letter) and temporary names:
// the cores of the exports of queries.cpp.
//
//   1. Existence
//   2. Free space
//   3. Physical size
//   4. Temporary names
#include "fm/queries_core.h"

#include <cstring>

#include "fm/buffer_core.h"
#include "fm/kind_core.h"
#include "fm/native_core.h"
#include "os/disks.h"
#include "os/error.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/text.h"
#include "util/path_core.h"

namespace qelvm::fm {

// ---- 1. Existence ----------------------------------------------------------

namespace {

bool hasWildcards(const char *name) { return std::strpbrk(name, "*?") != nullptr; }

// Whether a name without wildcards exists, by its attributes: 0 when it
// does, else the status of the refusal.  This answers where the directory
// search cannot: the search finds no entry for a drive root ("C:\") or
// for a directory written with its trailing backslash, and fails with
// ERROR_FILE_NOT_FOUND.  Where the attributes are refused for a file that is
// there (on Windows a file the system holds open, such as pagefile.sys,
// gives a sharing violation; a file in a directory that may be listed but
// not opened, access denied) the directory search, which reads only the
// directory, answers instead: *answered is false then.  When it answers
// that the name is not there, the status says why (ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND).
VMError existsByAttributes(const char *name, bool *answered) {
  VMDWord attributes;
  const VMError status = os::attributesOf(name, &attributes);
  *answered =
      status == VME_OK || status == os::kErrorFileNotFound || status == os::kErrorPathNotFound;
  return status;
}

}  // namespace

VMBool fmFileExists(FileSpec *spec, VMError *status) {
  VMError result;
  if (spec->name[0] == 0) {
    result = os::kErrorFileNotFound;
  } else {
    bool answered = false;
    if (nameTerminated(*spec) && !hasWildcards(spec->name)) {
      result = existsByAttributes(spec->name, &answered);
      if (result == VME_OK) return 1;
    }
    if (!answered) {
      FileFacts entry;
      result = findByName(spec, &entry);
      if (result == VME_OK) return 1;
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

VMBool fmGetDiskFreeSpace(const char *path, VMDWord *sectorsPerCluster, VMDWord *bytesPerSector,
                          VMDWord *freeClusters, VMDWord *totalClusters) {
  char root[kPathRoom] = "";
  if (path) rootPathName(path, root, sizeof root);
  os::DiskGeometry g;
  if (!os::diskGeometry(path ? root : nullptr, &g)) {
    // The platform cannot measure it directly (a share on some platforms):
    // connect it to a drive letter for the moment of the query.  The share
    // root is named without its closing backslash, as connections take it.
    char remote[kPathRoom];
    if (path) {
      std::strcpy(remote, root);
      std::size_t n = std::strlen(remote);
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

VMDWord fmGetPhysSize(FileSpec *spec) {
  // Pending data count in the size; a failed write-out of them is a failure
  // too, or the size would stand for bytes the file does not hold.
  if (spec->bufSlot && bufSync(spec, kBufSyncWrite) != VME_OK) return 0;
  return kindOf(spec).physicalSize(spec);
}

// ---- 4. Temporary names ----------------------------------------------------

VMError fmCreateTempName(FileSpec *spec) {
  if (!(spec->flags & FSF_TEMP)) return VME_FAILED;
  char dir[kPathRoom], made[kPathRoom];
  if (spec->name[0] != 0) {
    if (!nameTerminated(*spec)) return VME_TEMP;
    // The directory of the name keeps its last backslash, so that the root
    // of a drive stays the root; a name without one is itself the
    // directory (the host names where the file goes).
    if (!directoryPart(spec->name, dir, os::isLeadByte)) std::strcpy(dir, spec->name);
  } else {
    if (!os::tempDirectory(dir)) return VME_TEMP;
  }
  if (!makeTempFileIn(dir, spec->tag, made)) {
    // Once more beside the host's executable.
    char module[kPathRoom];
    if (!os::executablePath(module, kPathRoom)) return VME_TEMP;
    directoryPart(module, dir, os::isLeadByte);
    if (!makeTempFileIn(dir, spec->tag, made)) return VME_TEMP;
  }
  std::strcpy(spec->name, made);
  return VME_OK;
}

}  // namespace qelvm::fm
