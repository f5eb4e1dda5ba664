// Module integrity check, edge: opens the module file and lets the core
// compare its headers with the caller's descriptor.
#include "frame/vdicheck_core.h"
#include "os/files.h"
#include "qelvm32.h"

namespace {

class FileReader final : public qelvm::VdiReader {
 public:
  explicit FileReader(qelvm::os::FileHandle file) : file_(file) {}
  bool readAt(VMDWord pos, void *buffer, unsigned count) override {
    VMDWord got = 0;
    return qelvm::os::readAt(file_, pos, buffer, count, &got) == VME_OK && got == count;
  }

 private:
  qelvm::os::FileHandle file_;
};

}  // namespace

/* ===== VDICheckFile (QELVM32.@137) ===== */
// The core reads the file only through FileReader: exact reads at the
// offsets the headers give, none past the end of the file.
extern "C" VMError QELVMAPI VDICheckFile(const char *path, const VDIDescriptor *desc) {
  using namespace qelvm;
  if (!path || !desc) return VME_NOSPEC;
  os::FileHandle file = 0;
  if (VMError status = os::openFile(path, os::Access::kRead, os::Sharing::kRead,
                                    os::Disposition::kExisting, &file)) {
    return status;
  }
  unsigned long long length = 0;
  VMError status = os::lengthOf(file, &length);
  if (status == VME_OK) {
    if (length > 0xFFFFFFFFull) {
      status = VME_FAILED;  // no descriptor can name a file of 4 GB or more
    } else {
      FileReader reader(file);
      status = checkModule(reader, static_cast<VMDWord>(length), *desc);
    }
  }
  os::closeFile(file);
  return status;
}
