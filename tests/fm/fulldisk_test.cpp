// A full disk through the library: drive Q: is a small tmpfs that the
// test's fixture mounts (tests/fm/fulldisk.sh); without it the tests skip.
// They take turns, since each fills the disk.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "qelvm32.h"
#include "support/status.h"

namespace {

bool smallDiskAtQ() {
  ULARGE_INTEGER total = {};
  return GetDiskFreeSpaceExA("Q:\\", nullptr, &total, nullptr) && total.QuadPart <= (1u << 20);
}

TEST(FullDisk, WriteGivesStatus99AndKeepsWhatWasAcknowledged) {
  if (!smallDiskAtQ()) GTEST_SKIP() << "no small disk at Q: (mounting a tmpfs needs root)";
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

VMDWord QELVMCALLBACK recordProgress(VMDWord user, VMDWord, VMDWord done) {
  reinterpret_cast<std::vector<VMDWord> *>(static_cast<ULONG_PTR>(user))->push_back(done);
  return 1;
}

// A copy that fills the disk gives 99, reports every step that was copied
// before the step that found the disk full (the copy moves several steps
// per platform transfer; a transfer that fails is done again step by
// step), and leaves no destination.
TEST(FullDisk, CopyGives99AfterTheStepsThatFitted) {
  if (!smallDiskAtQ()) GTEST_SKIP() << "no small disk at Q: (mounting a tmpfs needs root)";
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string source = std::string(temp) + "qelvm-fulldisk-" + std::to_string(GetCurrentProcessId());
  const VMDWord len = 400 * 1024, step = 63488;
  {
    HANDLE h = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string bytes(len, 'c');
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), len, &put, nullptr));
    CloseHandle(h);
  }
  FileSpec src, dst;
  FMWInitFS(&src, source.c_str(), 0);
  FMWInitFS(&dst, "Q:\\copy.bin", 0);
  std::vector<VMDWord> done;
  EXPECT_STATUS(FMCopyEx(&src, &dst, recordProgress, (VMDWord)(ULONG_PTR)&done), VME_DISKFULL);
  DeleteFileA(source.c_str());
  ASSERT_GE(done.size(), 4u);  // 0, two steps at least, the final call
  EXPECT_EQ(done.front(), 0u);
  EXPECT_EQ(done.back(), len);
  for (size_t k = 1; k + 1 < done.size(); ++k) EXPECT_EQ(done[k], k * step) << k;
  EXPECT_EQ(GetFileAttributesA("Q:\\copy.bin"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
