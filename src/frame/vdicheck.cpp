// Module integrity check, Windows edge: opens the module file and lets the
// core compare its headers with the caller's descriptor.
#include <windows.h>

#include "frame/oserror.h"
#include "frame/vdicheck_core.h"
#include "qelvm32.h"

namespace {

class FileReader final : public qelvm::VdiReader {
 public:
  explicit FileReader(HANDLE file) : file_(file) {}
  bool readAt(VMDWord pos, void *buffer, unsigned count) override {
    OVERLAPPED at = {};
    at.Offset = pos;
    DWORD got = 0;
    return ReadFile(file_, buffer, count, &got, &at) && got == count;
  }

 private:
  HANDLE file_;
};

}  // namespace

/* ===== VDICheckFile (QELVM32.@137) ===== */
// The core reads the file only through FileReader: exact reads at the
// offsets the headers give, none past the end of the file.
extern "C" VMError QELVMAPI VDICheckFile(const char *path, const VDIDescriptor *desc) {
  if (!path || !desc) return VME_NOSPEC;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return qelvm::mapOsError();
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  VMError status;
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    status = qelvm::mapOsError();
  } else if (high != 0) {
    status = VME_FAILED;  // no descriptor can name a file of 4 GB or more
  } else {
    FileReader reader(file);
    status = qelvm::checkModule(reader, low, *desc);
  }
  CloseHandle(file);
  return status;
}
