// Disk and file queries: the cores of FMFileExists, FMGetDiskFreeSpace,
// FMGetPhysSize and FMCreateTempName (queries.cpp).
#pragma once

#include "qelvm32.h"

namespace qelvm::fm {

// FMFileExists, spec not null (status may be null).
VMBool fmFileExists(FileSpec *spec, VMError *status);

// FMGetDiskFreeSpace: path and every out pointer may be null.
VMBool fmGetDiskFreeSpace(const char *path, VMDWord *sectorsPerCluster, VMDWord *bytesPerSector,
                          VMDWord *freeClusters, VMDWord *totalClusters);

// FMGetPhysSize and FMCreateTempName, spec not null.
VMDWord fmGetPhysSize(FileSpec *spec);
VMError fmCreateTempName(FileSpec *spec);

}  // namespace qelvm::fm
