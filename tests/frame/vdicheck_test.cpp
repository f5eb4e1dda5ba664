// VDICheckFile on real files: the DLL itself against a descriptor stamped
// from its loaded headers, and files that are missing, short or not PE.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "qelvm32.h"
#include "support/run.h"

namespace {

class VdiCheck : public qelvm::test::Scratch {
 protected:
  // A descriptor stamped from the DLL as the loader mapped it.
  static VDIDescriptor stampOfDll() {
    // A module handle is the address the image is mapped at, so adding e_lfanew to it reaches the
    // NT headers. The DLL must already be loaded in this process.
    const auto *base = reinterpret_cast<const BYTE *>(GetModuleHandleA("QELVM32.dll"));
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
    WIN32_FILE_ATTRIBUTE_DATA attributes = {};
    // The mapped headers do not hold the length of the file, so it is taken from the file on disk.
    GetFileAttributesExA(dllPath().c_str(), GetFileExInfoStandard, &attributes);
    VDIDescriptor d = {sizeof d,
                       attributes.nFileSizeLow,
                       nt->FileHeader.Machine,
                       nt->FileHeader.NumberOfSections,
                       nt->FileHeader.TimeDateStamp,
                       nt->OptionalHeader.SizeOfImage,
                       nt->OptionalHeader.CheckSum};
    return d;
  }
  static std::string dllPath() { return qelvm::test::programDir() + "QELVM32.dll"; }
};

TEST_F(VdiCheck, TheDllMatchesItsOwnStamp) {
  const VDIDescriptor stamp = stampOfDll();
  EXPECT_EQ(VDICheckFile(dllPath().c_str(), &stamp), VME_OK);

  VDIDescriptor changed = stamp;
  changed.fileSize += 1;
  EXPECT_EQ(VDICheckFile(dllPath().c_str(), &changed), VME_FAILED);
  // Back to the true stamp, so that the image size is the one field that differs.
  changed = stamp;
  // Flipping one bit gives a different value whatever the real size is.
  changed.sizeOfImage ^= 0x1000;
  EXPECT_EQ(VDICheckFile(dllPath().c_str(), &changed), VME_FAILED);

  // A copy with one byte more is another file.
  std::string bytes = readFile(dllPath());
  writeFile(path("copy.dll"), bytes);
  EXPECT_EQ(VDICheckFile(path("copy.dll").c_str(), &stamp), VME_OK);
  // The added byte leaves the headers as they were; only the file size gives this copy away.
  writeFile(path("longer.dll"), bytes + '\0');
  EXPECT_EQ(VDICheckFile(path("longer.dll").c_str(), &stamp), VME_FAILED);
}

TEST_F(VdiCheck, FilesThatCannotBeCheckedGetTheirStatus) {
  const VDIDescriptor stamp = stampOfDll();
  writeFile(path("short.dll"), "MZ");
  writeFile(path("text.dll"), std::string(4096, 'x'));
  writeFile(path("empty.dll"), "");
  struct Case {
    std::string file;
    VMError status;
  };
  // The stamp holds the DLL's size, which the two-byte and empty files cannot match, yet they
  // expect VME_TRANSFER and not VME_FAILED: unreadable headers count before a mismatch. The two
  // missing paths expect the plain Windows error numbers, 2 and 3.
  const Case cases[] = {{path("none.dll"), ERROR_FILE_NOT_FOUND},
                        {path("no\\such\\dir.dll"), ERROR_PATH_NOT_FOUND},
                        {path("short.dll"), VME_TRANSFER},
                        {path("text.dll"), VME_TRANSFER},
                        {path("empty.dll"), VME_TRANSFER}};
  for (const Case &c : cases) EXPECT_EQ(VDICheckFile(c.file.c_str(), &stamp), c.status) << c.file;
  // Each pointer is null in turn with the other one good, so either alone must give VME_NOSPEC.
  EXPECT_EQ(VDICheckFile(nullptr, &stamp), VME_NOSPEC);
  EXPECT_EQ(VDICheckFile(dllPath().c_str(), nullptr), VME_NOSPEC);
}

}  // namespace
