// Disks: their geometry and file systems, the drive letters in use, and
// network connections to drive letters.
#pragma once

#include "qelvm32.h"

namespace qelvm::os {

// A disk as the platform measures it; the allocation unit is
// sectorsPerCluster x bytesPerSector bytes.
struct DiskGeometry {
  VMDWord sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
};

// Measures the disk of root ("X:\" or "\\server\share\"; null for the
// current drive).  False when the platform cannot.
bool diskGeometry(const char *root, DiskGeometry *geometry);

// The name of the file system of the volume that holds `path` ("NTFS",
// "FAT32", ...) into name (kFileSystemRoom bytes), found from the volume's
// own root, also for a volume mounted in a folder; false when the
// platform cannot tell.
inline constexpr unsigned kFileSystemRoom = 32;
bool fileSystemOf(const char *path, char *name);

// The drive letters in use: bit 0 for A, bit 1 for B, ...
VMDWord drivesInUse();

// Connects the network name `remote` to the local drive `local` ("x:")
// without a password, for the moment only (never remembered for later
// logons: Windows restores a remembered connection at every logon and
// refuses its letter with ERROR_DEVICE_ALREADY_REMEMBERED once it is
// remembered), and removes that connection again (forced, even with files
// open on it).
bool connectDrive(const char *remote, const char *local);
void disconnectDrive(const char *local);

}  // namespace qelvm::os
