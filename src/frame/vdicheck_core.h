// Module integrity check, platform-free: compares the headers of a module
// file (PE32 or PE32+) with a VDIDescriptor.  The edge (vdicheck.cpp) reads
// the file.
#pragma once

#include "qelvm32.h"

namespace qelvm {

// Bytes of the module file at a position.
class VdiReader {
 public:
  // Exactly count bytes at pos into buffer; false when the file has fewer
  // or the read fails.
  virtual bool readAt(VMDWord pos, void *buffer, unsigned count) = 0;

 protected:
  ~VdiReader() = default;
};

// 0 when the file of fileSize bytes matches desc; VME_TRANSFER when it is
// too short for its headers or is not a PE file; VME_FAILED when a field
// differs or desc is smaller than a VDIDescriptor (desc->size).  Reads no
// more of desc than its size field allows and no byte outside the file.
VMError checkModule(VdiReader &file, VMDWord fileSize, const VDIDescriptor &desc);

}  // namespace qelvm
