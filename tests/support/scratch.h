// A scratch directory of its own for each file-system test: made under the
// Wine (Windows) temporary directory, made current for the test, removed
// with everything in it afterwards.  Also small file helpers.
#pragma once

#include <cstring>

#include <string>

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include "qelvm32.h"

namespace qelvm::test {

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(sizeof temp, temp);
    ASSERT_TRUE(n > 0 && n < sizeof temp);
    GetCurrentDirectoryA(sizeof saved_, saved_);
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::string(temp) + "qelvm-" + info->test_suite_name() + "-" + info->name() + "-" +
           std::to_string(GetCurrentProcessId());
    for (std::size_t i = n; i < dir_.size(); ++i)
      if (dir_[i] == '/') dir_[i] = '-';  // parameterized tests: Prefix/Suite.Name/0
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
  }

  void TearDown() override {
    SetCurrentDirectoryA(saved_);
    removeTree(dir_);
  }

  // Full path of a name inside the scratch directory.
  std::string path(const std::string &name) const { return dir_ + "\\" + name; }
  const std::string &dir() const { return dir_; }

  // Writes `bytes` as the whole content of a file (made or emptied).
  static void writeFile(const std::string &path, const std::string &bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), (DWORD)bytes.size(), &done, nullptr));
    CloseHandle(h);
  }

  // The whole content of a file, or "(missing)".
  static std::string readFile(const std::string &path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "(missing)";
    std::string bytes(GetFileSize(h, nullptr), '\0');
    DWORD done = 0;
    if (!bytes.empty()) ReadFile(h, &bytes[0], (DWORD)bytes.size(), &done, nullptr);
    CloseHandle(h);
    return bytes;
  }

  // Sets a file's last-write time from a local calendar time, as another
  // program would.
  static void setLocalWriteTime(const std::string &path, const SYSTEMTIME &local) {
    FILETIME lft, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &lft));
    ASSERT_TRUE(LocalFileTimeToFileTime(&lft, &utc));
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &utc));
    CloseHandle(h);
  }

  // Makes a file of `length` bytes that takes no disk space (its length
  // set, nothing written; marked sparse where the file system asks for
  // that, as NTFS does).  False where the disk cannot hold it.
  static bool sparseFile(const std::string &path, unsigned long long length) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD ignored = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(length);
    bool made = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    if (!made) DeleteFileA(path.c_str());
    return made;
  }

  // Moves the last-write time of an open file by `seconds`, as another
  // program would.
  static void moveWriteTime(HANDLE h, int seconds) {
    FILETIME t;
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &t));
    ULARGE_INTEGER v = {{t.dwLowDateTime, t.dwHighDateTime}};
    v.QuadPart += static_cast<long long>(seconds) * 10000000;
    t = {v.LowPart, v.HighPart};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
  }

  static bool exists(const std::string &path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // A FileSpec filled with 0xa5 before FMWInitFS, so nothing passes by luck.
  static FileSpec nativeSpec(const std::string &path, VMDWord tag = 0) {
    FileSpec spec;
    std::memset(&spec, 0xa5, sizeof spec);
    FMWInitFS(&spec, path.c_str(), tag);
    return spec;
  }

 private:
  static void removeTree(const std::string &dir) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        std::string full = dir + "\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          removeTree(full);
        } else {
          SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileA(full.c_str());
        }
      } while (FindNextFileA(find, &entry));
      FindClose(find);
    }
    RemoveDirectoryA(dir.c_str());
  }

  std::string dir_;
  char saved_[MAX_PATH] = {};
};

}  // namespace qelvm::test
