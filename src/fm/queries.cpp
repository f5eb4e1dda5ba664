// The exports of disk and file queries: thin edges over queries_core.cpp.
#include "fm/queries_core.h"

using namespace qelvm::fm;

/* ===== FMFileExists (QELVM32.@29) ===== */
// 1 when name exists: a file or a directory (a drive root and a directory
// written with its trailing backslash included), or, for a name with
// wildcards, anything that matches them.  Otherwise 0, with *status (if
// given): 2 for an empty name, VME_NOSPEC for a null FileSpec, else the
// mapped error of the lookup (0xFFFF for a name without its zero inside
// the field).
extern "C" VMBool QELVMAPI FMFileExists(FileSpec *spec, VMError *status) {
  if (spec) return fmFileExists(spec, status);
  if (status) *status = VME_NOSPEC;
  return 0;
}

/* ===== FMGetDiskFreeSpace (QELVM32.@155) ===== */
// 1 with the four values delivered (through each non-null pointer), 0 when
// the disk could not be measured.  A null path asks about the current drive.
extern "C" VMBool QELVMAPI FMGetDiskFreeSpace(const char *path, VMDWord *sectorsPerCluster,
                                              VMDWord *bytesPerSector, VMDWord *freeClusters,
                                              VMDWord *totalClusters) {
  return fmGetDiskFreeSpace(path, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters);
}

/* ===== FMGetPhysSize (QELVM32.@30) ===== */
// Bytes the file takes: for a native file its length rounded up to whole
// allocation units of its disk (0 for a file of 2^31 bytes or more, beyond
// the native limit); for an installed file system its logical
// length (a closed file is opened and closed again, an open one keeps its
// position).  0 when it cannot be had, also when pending buffered data
// cannot be written out.
extern "C" VMDWord QELVMAPI FMGetPhysSize(FileSpec *spec) { return spec ? fmGetPhysSize(spec) : 0; }

/* ===== FMCreateTempName (QELVM32.@146) ===== */
// VME_OK with the new file's path in name; 0xFFFF when FSF_TEMP is clear;
// VME_TEMP when no directory was usable; VME_NOSPEC for a null FileSpec.
// On failure the FileSpec is unchanged.
extern "C" VMError QELVMAPI FMCreateTempName(FileSpec *spec) {
  if (!spec) return VME_NOSPEC;
  return fmCreateTempName(spec);
}
