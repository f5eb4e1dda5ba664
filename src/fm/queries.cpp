// The exports of disk and file queries: thin edges over queries_core.cpp
// (each export's contract is in qelvm32.h).
#include "fm/queries_core.h"

using namespace qelvm::fm;

/* ===== FMFileExists (QELVM32.@29) ===== */
extern "C" VMBool QELVMAPI FMFileExists(FileSpec *spec, VMError *status) {
  if (spec) return fmFileExists(spec, status);
  if (status) *status = VME_NOSPEC;
  return 0;
}

/* ===== FMGetDiskFreeSpace (QELVM32.@155) ===== */
extern "C" VMBool QELVMAPI FMGetDiskFreeSpace(const char *path, VMDWord *sectorsPerCluster,
                                              VMDWord *bytesPerSector, VMDWord *freeClusters,
                                              VMDWord *totalClusters) {
  return fmGetDiskFreeSpace(path, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters);
}

/* ===== FMGetPhysSize (QELVM32.@30) ===== */
extern "C" VMDWord QELVMAPI FMGetPhysSize(FileSpec *spec) { return spec ? fmGetPhysSize(spec) : 0; }

/* ===== FMCreateTempName (QELVM32.@146) ===== */
extern "C" VMError QELVMAPI FMCreateTempName(FileSpec *spec) {
  if (!spec) return VME_NOSPEC;
  return fmCreateTempName(spec);
}
