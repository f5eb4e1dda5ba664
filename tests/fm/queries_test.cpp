// Disk and file queries through the DLL, in a scratch directory.
#include <cstring>

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "reliability/hooked.h"
#include "support/scratch.h"
#include "support/status.h"

namespace {

using qelvm::test::Scratch;

class Queries : public Scratch {
 protected:
  // A directory made in the scratch directory whose path, with its
  // backslash, is `length` characters long; that path.
  std::string longDirectory(std::size_t length) {
    std::string made = dir() + "\\";
    made += std::string(length - 1 - made.size(), 'd');
    EXPECT_TRUE(CreateDirectoryA(made.c_str(), nullptr)) << made;
    return made + "\\";
  }
};

TEST_F(Queries, FileExistsLooksTheNameUp) {
  writeFile(path("there.txt"), "x");
  ASSERT_TRUE(CreateDirectoryA(path("sub").c_str(), nullptr));
  struct Case {
    std::string name;
    VMBool exists;
    VMError status;
  } cases[] = {
      {path("there.txt"), 1, 0xa5a5},  // status not written on success
      {"there.txt", 1, 0xa5a5},
      {path("sub"), 1, 0xa5a5},
      {path("*.txt"), 1, 0xa5a5},
      {path("missing.txt"), 0, ERROR_FILE_NOT_FOUND},
      {path("nodir\\missing.txt"), 0, ERROR_PATH_NOT_FOUND},
      {"", 0, ERROR_FILE_NOT_FOUND},
  };
  for (const Case &c : cases) {
    FileSpec spec;
    std::memset(&spec, 0xa5, sizeof spec);
    std::strcpy(spec.name, c.name.c_str());
    spec.fsId = 5;  // the name is a native path whatever the file system
    VMError status = 0xa5a5;
    EXPECT_EQ(FMFileExists(&spec, &status), c.exists) << c.name;
    if (c.exists) {
      EXPECT_EQ(status, c.status) << c.name;
    } else {
      EXPECT_STATUS(status, c.status) << c.name;
    }
    EXPECT_EQ(FMFileExists(&spec, nullptr), c.exists);
  }
}

TEST_F(Queries, FileExistsRefusesBadRecords) {
  FileSpec spec;
  std::memset(&spec, 'a', sizeof spec);  // no zero anywhere in the name field
  VMError status = VME_OK;
  EXPECT_EQ(FMFileExists(&spec, &status), 0);
  EXPECT_STATUS(status, VME_FAILED);
  EXPECT_EQ(FMFileExists(nullptr, &status), 0);
  EXPECT_STATUS(status, VME_NOSPEC);
}

TEST_F(Queries, DiskFreeSpaceMeasuresTheRootOfThePath) {
  char root[4] = {dir()[0], ':', '\\', 0};
  DWORD spc = 0, bps = 0, freeC = 0, total = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA(root, &spc, &bps, &freeC, &total));
  for (const char *path : {dir().c_str(), (const char *)nullptr}) {
    VMDWord v[4] = {0xa5a5a5a5, 0xa5a5a5a5, 0xa5a5a5a5, 0xa5a5a5a5};
    ASSERT_EQ(FMGetDiskFreeSpace(path, &v[0], &v[1], &v[2], &v[3]), 1) << (path ? path : "(null)");
    EXPECT_EQ(v[0], spc);
    EXPECT_EQ(v[1], bps);
    EXPECT_EQ(v[3], total);
    EXPECT_GT(v[2], 0u);
  }
  EXPECT_EQ(FMGetDiskFreeSpace(dir().c_str(), nullptr, nullptr, nullptr, nullptr), 1);
}

// Known gap: without a network the platform can neither measure a share
// nor connect one to a drive letter, so the share branch can only be seen
// failing here; it must leave no letter connected.
TEST_F(Queries, DiskFreeSpaceOfAnUnreachableShareLeavesNoDriveConnected) {
  DWORD before = GetLogicalDrives();
  VMDWord v[4] = {};
  EXPECT_EQ(FMGetDiskFreeSpace("\\\\qelvm-no-such-host\\share\\dir\\f", &v[0], &v[1], &v[2], &v[3]),
            0);
  EXPECT_EQ(GetLogicalDrives(), before);
}

// A FileSpec that asks for a temporary file: FSF_TEMP, tag bytes as prefix.
FileSpec tempSpec(const std::string &name, const char *prefix) {
  FileSpec spec;
  std::memset(&spec, 0xa5, sizeof spec);
  spec.fsId = 0;
  spec.flags = FSF_TEMP;
  spec.tag = 0;
  std::memcpy(&spec.tag, prefix, strnlen(prefix, sizeof spec.tag));
  std::strcpy(spec.name, name.c_str());
  return spec;
}

std::string directoryOf(const std::string &path) { return path.substr(0, path.rfind('\\') + 1); }

std::string tempDirectory() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  return temp;
}

std::string exeDirectory() {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  return directoryOf(exe);
}

TEST_F(Queries, CreateTempNameMakesAnEmptyUniqueFile) {
  // Windows takes a directory of at most MAX_PATH - 14 characters, the
  // backslash included; a longer one is unusable there, and so on every
  // platform.
  const std::string roomy = longDirectory(MAX_PATH - 14), cramped = longDirectory(MAX_PATH - 13);
  struct Case {
    std::string name;
    const char *prefix;
    std::string dir;
    std::string begins;
  } cases[] = {
      {"", "QEL", tempDirectory(), "QEL"},
      {path("named.txt"), "ABCD", dir() + "\\", "ABC"},        // the platform takes three
      {path("no-such-dir\\x.txt"), "Q", exeDirectory(), "Q"},  // fallback
      {roomy + "x.txt", "Q", roomy, "Q"},
      {cramped + "x.txt", "Q", exeDirectory(), "Q"},
  };
  for (const Case &c : cases) {
    FileSpec spec = tempSpec(c.name, c.prefix), before = spec;
    ASSERT_STATUS(FMCreateTempName(&spec), VME_OK) << c.name;
    std::string made = spec.name;
    EXPECT_EQ(directoryOf(made), c.dir) << made;
    EXPECT_EQ(made.substr(c.dir.size(), std::strlen(c.begins.c_str())), c.begins) << made;
    EXPECT_EQ(readFile(made), "");
    // Only the name changes; FSF_TEMP stays.
    EXPECT_EQ(std::memcmp(&spec, &before, offsetof(FileSpec, name)), 0);
    EXPECT_EQ(
        std::memcmp(&spec.osHandle, &before.osHandle, sizeof spec - offsetof(FileSpec, osHandle)),
        0);
    FileSpec again = tempSpec(c.name, c.prefix);
    ASSERT_STATUS(FMCreateTempName(&again), VME_OK);
    EXPECT_STRNE(again.name, spec.name);
    DeleteFileA(again.name);
    DeleteFileA(made.c_str());
  }
}

TEST_F(Queries, CreateTempNameWithoutAUsableTemporaryDirectory) {
  // The platform takes the temporary directory from TMP: with one of 300
  // characters it reports none (0) or one too long for the name field.
  char saved[MAX_PATH] = {};
  DWORD had = GetEnvironmentVariableA("TMP", saved, sizeof saved);
  std::string tooLong = "C:\\" + std::string(297, 't');
  ASSERT_TRUE(SetEnvironmentVariableA("TMP", tooLong.c_str()));
  char probe[MAX_PATH];
  DWORD n = GetTempPathA(sizeof probe, probe);
  FileSpec spec = tempSpec("", "QEL"), before = spec;
  VMError status = FMCreateTempName(&spec);
  SetEnvironmentVariableA("TMP", had ? saved : nullptr);
  ASSERT_TRUE(n == 0 || n >= MAX_PATH) << "the platform did not take TMP: " << probe;
  EXPECT_STATUS(status, VME_TEMP);
  EXPECT_EQ(std::memcmp(&spec, &before, sizeof spec), 0);
}

TEST_F(Queries, CreateTempNameRefusesAFileSpecWithAName) {
  FileSpec spec = tempSpec(path("x.txt"), "QEL");
  spec.flags = FSF_OPEN;
  FileSpec before = spec;
  EXPECT_STATUS(FMCreateTempName(&spec), VME_FAILED);
  EXPECT_EQ(std::memcmp(&spec, &before, sizeof spec), 0);
  EXPECT_STATUS(FMCreateTempName(nullptr), VME_NOSPEC);
}

// ---- Cases with the platform failed or stood in for (the hooks) ----

using QueriesFaults = rel::Hooked;

// The platform's attributes refused for a file that is there, as real
// Windows refuses them for a file the system holds open (pagefile.sys: a
// sharing violation) or in a directory that may be listed but not opened.
DWORD g_refusal;
DWORD WINAPI attributesRefused(LPCSTR) {
  SetLastError(g_refusal);
  return INVALID_FILE_ATTRIBUTES;
}

// Directories exist as the platform writes them: a drive root, a
// directory with its trailing backslash (as GetTempPathA gives it), or
// without; a name with wildcards exists when anything matches.
TEST_F(QueriesFaults, DirectoriesExistAsThePlatformWritesThem) {
  writeFile(path("a.dat"), "a");
  ASSERT_TRUE(CreateDirectoryA(path("sub").c_str(), nullptr));
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  struct Case {
    std::string name;
    VMBool exists;
    VMError status;  // when it does not
  } cases[] = {
      {"C:\\", 1, VME_OK},
      {temp, 1, VME_OK},
      {dir() + "\\", 1, VME_OK},
      {path("sub") + "\\", 1, VME_OK},
      {path("sub"), 1, VME_OK},
      {path("a.dat"), 1, VME_OK},
      {path("*.dat"), 1, VME_OK},
      {path("?.dat"), 1, VME_OK},
      {path("s*"), 1, VME_OK},
      {path("*.none"), 0, ERROR_FILE_NOT_FOUND},
      {path("missing.dat"), 0, ERROR_FILE_NOT_FOUND},
      {path("nodir\\missing.dat"), 0, ERROR_PATH_NOT_FOUND},
  };
  for (const Case &c : cases) {
    FileSpec spec;
    std::memset(&spec, 0, sizeof spec);
    std::strcpy(spec.name, c.name.c_str());
    VMError st = 0xa5a5;
    EXPECT_EQ(FMFileExists(&spec, &st), c.exists) << c.name;
    EXPECT_EQ(st, c.exists ? 0xa5a5 : c.status) << c.name;
  }
  // A file written as a directory is none.
  FileSpec file;
  std::memset(&file, 0, sizeof file);
  std::strcpy(file.name, (path("a.dat") + "\\").c_str());
  VMError st = VME_OK;
  EXPECT_EQ(FMFileExists(&file, &st), 0);
  EXPECT_NE(st, VME_OK);

  // Attributes refused for what is there: the directory search answers.
  for (DWORD refusal : {DWORD{ERROR_SHARING_VIOLATION}, DWORD{ERROR_ACCESS_DENIED}}) {
    g_refusal = refusal;
    rel::ScopedImport standIn(rel::hookedLibrary(), "GetFileAttributesA",
                              reinterpret_cast<void *>(attributesRefused));
    ASSERT_TRUE(standIn.found());
    FileSpec spec = nativeSpec(path("a.dat"));
    EXPECT_EQ(FMFileExists(&spec, nullptr), 1) << refusal;
    spec = nativeSpec(path("missing.dat"));
    st = VME_OK;
    EXPECT_EQ(FMFileExists(&spec, &st), 0) << refusal;
    EXPECT_EQ(st, ERROR_FILE_NOT_FOUND) << refusal;
  }
}

}  // namespace
