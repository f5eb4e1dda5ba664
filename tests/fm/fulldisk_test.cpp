// A full disk through the library: drive Q: is a small tmpfs that the
// test's fixture mounts (tests/fm/fulldisk.sh); without it the test skips.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>

#include "qelvm32.h"
#include "support/status.h"

namespace {

TEST(FullDisk, WriteGivesStatus99AndKeepsWhatWasAcknowledged) {
  ULARGE_INTEGER total = {};
  if (!GetDiskFreeSpaceExA("Q:\\", nullptr, &total, nullptr) || total.QuadPart > (1u << 20)) {
    GTEST_SKIP() << "no small disk at Q: (mounting a tmpfs needs root)";
  }
  const char *name = "Q:\\full.bin";
  DeleteFileA(name);
  FileSpec spec;
  memset(&spec, 0, sizeof spec);
  strcpy(spec.name, name);
  ASSERT_STATUS(FMOpenCreate(&spec), 0);

  // Chunks of an odd size, so that the last one does not fit whole.
  std::string chunk(3001, '\0');
  VMDWord acknowledged = 0;
  VMError status = 0;
  for (int i = 0; i < 1000 && status == 0; ++i) {
    for (size_t j = 0; j < chunk.size(); ++j) chunk[j] = static_cast<char>(i + j);
    status = FMWrite(&spec, acknowledged, static_cast<VMWord>(chunk.size()), chunk.data());
    if (status == 0) acknowledged += static_cast<VMDWord>(chunk.size());
  }
  EXPECT_STATUS(status, VME_DISKFULL);
  EXPECT_GT(acknowledged, 100000u);
  EXPECT_EQ(spec.curPos, acknowledged);
  FMClose(&spec);

  // Everything acknowledged is on disk, byte for byte.
  HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string back(acknowledged, '\0');
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(h, &back[0], acknowledged, &got, nullptr));
  CloseHandle(h);
  ASSERT_EQ(got, acknowledged);
  for (VMDWord k = 0; k < acknowledged; ++k) {
    ASSERT_EQ(static_cast<char>(back[k]), static_cast<char>(k / 3001 + k % 3001)) << k;
  }
  DeleteFileA(name);
}

}  // namespace
