// Disks on Windows.
#include "os/disks.h"

#include <windows.h>

#include "util/path_core.h"

namespace qelvm::os {

bool diskGeometry(const char *root, DiskGeometry *g) {
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
  if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                         &totalClusters)) {
    return false;
  }
  *g = {sectorsPerCluster, bytesPerSector, freeClusters, totalClusters};
  return true;
}

bool fileSystemOf(const char *path, char *name) {
  char root[kPathRoom];
  if (!GetVolumePathNameA(path, root, kPathRoom)) return false;
  return GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, nullptr, name,
                               kFileSystemRoom) != FALSE;
}

VMDWord drivesInUse() { return GetLogicalDrives(); }

bool connectDrive(const char *remote, const char *local) {
  // WNetAddConnectionA would make the connection persistent; without
  // CONNECT_UPDATE_PROFILE it lasts for this call only.
  NETRESOURCEA resource = {};
  resource.dwType = RESOURCETYPE_DISK;
  resource.lpLocalName = const_cast<char *>(local);
  resource.lpRemoteName = const_cast<char *>(remote);
  return WNetAddConnection2A(&resource, nullptr, nullptr, 0) == NO_ERROR;
}

// Flags 0: no profile to update, the connection was never remembered.
void disconnectDrive(const char *local) { WNetCancelConnection2A(local, 0, TRUE); }

}  // namespace qelvm::os
