// Disk and file queries: the cores of FMFileExists, FMGetDiskFreeSpace,
// FMGetPhysSize and FMCreateTempName (queries.cpp), and the disk
// allocation arithmetic of the physical size.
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

// Bytes that `size` bytes take on a disk whose allocation unit is `unit`
// bytes: 0 for an empty file, else whole units (a partial unit counts as a
// full one).  0, "cannot be had", when the unit is 0 or the rounded size
// does not fit in 32 bits.
constexpr VMDWord roundToUnits(VMDWord size, VMDWord unit) {
  if (size == 0 || unit == 0) return 0;
  unsigned long long units = (size + (unsigned long long)unit - 1) / unit;
  unsigned long long bytes = units * unit;
  return bytes > 0xFFFFFFFFull ? 0 : (VMDWord)bytes;
}

}  // namespace qelvm::fm
