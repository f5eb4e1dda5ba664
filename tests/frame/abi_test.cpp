// The binary interface as a host meets it: what the DLL imports, what it
// exports at which ordinal, its version resource, and stdcall hooks that
// pop exactly their arguments.
#include <cctype>
#include <map>
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "support/run.h"

extern "C" int qelvm_stack_delta(const void *fn, int slots);

namespace {

struct Export {
  WORD ordinal;
  const char *name;
  // The address a host linked through the import library calls, read from
  // its import table when the test runs.
  const void *(*imported)();
};

// Every export of the library at its ordinal, as the .def lists them (the
// table is made from it at build time); no other name or ordinal is ever
// exported.  Each row takes its export's address through the header's
// declaration, so that an export the header does not declare fails to
// compile.
const Export kExports[] = {
#define QELVM_EXPORT(ordinal, name) \
  {ordinal, #name, [] { return reinterpret_cast<const void *>(&name); }},
#include "qelvm_exports.inc"
#undef QELVM_EXPORT
};

const BYTE *image() { return reinterpret_cast<const BYTE *>(GetModuleHandleA("QELVM32.dll")); }

const IMAGE_DATA_DIRECTORY &directory(int entry) {
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(image());
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(image() + dos->e_lfanew);
  return nt->OptionalHeader.DataDirectory[entry];
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(Abi, ImportsOnlyWindowsSystemDlls) {
  ASSERT_NE(image(), nullptr);
  const char *const allowed[] = {"kernel32.dll", "user32.dll", "advapi32.dll",
                                 "ole32.dll",    "mpr.dll",    "msvcrt.dll"};
  const IMAGE_DATA_DIRECTORY &dir = directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  ASSERT_NE(dir.VirtualAddress, 0u);
  bool kernel32 = false;
  for (auto *d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(image() + dir.VirtualAddress);
       d->Name != 0; ++d) {
    const std::string name = lower(reinterpret_cast<const char *>(image() + d->Name));
    bool ok = name.rfind("api-ms-win-", 0) == 0;
    for (const char *a : allowed) ok = ok || name == a;
    EXPECT_TRUE(ok) << "imports " << name;
    kernel32 = kernel32 || name == "kernel32.dll";
  }
  EXPECT_TRUE(kernel32);
  EXPECT_EQ(directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress, 0u);
}

TEST(Abi, ExportsEveryNameAtItsOrdinalAndNothingElse) {
  HMODULE dll = LoadLibraryA("QELVM32.dll");
  ASSERT_NE(dll, nullptr);
  std::map<std::string, WORD> table;
  for (const Export &e : kExports) table[e.name] = e.ordinal;

  // All 106, each resolving by name to what its ordinal holds.
  static_assert(sizeof kExports / sizeof kExports[0] == 106);
  EXPECT_EQ(table.size(), 106u);
  for (const Export &e : kExports) {
    FARPROC byName = GetProcAddress(dll, e.name);
    FARPROC byOrdinal = GetProcAddress(dll, MAKEINTRESOURCEA(e.ordinal));
    EXPECT_NE(byName, nullptr) << e.name << " is not exported";
    EXPECT_EQ(byName, byOrdinal) << e.name << " @" << e.ordinal;
    EXPECT_EQ(reinterpret_cast<const void *>(byName), e.imported())
        << e.name << ": the import library resolves another function";
  }

  // The export directory itself: every name is in the table at its ordinal,
  // and no ordinal is exported without its name.
  const IMAGE_DATA_DIRECTORY &dir = directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  ASSERT_NE(dir.VirtualAddress, 0u);
  const auto *exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(image() + dir.VirtualAddress);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(image() + exp->Name)), "QELVM32.dll");
  const auto *functions = reinterpret_cast<const DWORD *>(image() + exp->AddressOfFunctions);
  const auto *names = reinterpret_cast<const DWORD *>(image() + exp->AddressOfNames);
  const auto *nameOrdinals = reinterpret_cast<const WORD *>(image() + exp->AddressOfNameOrdinals);
  std::map<DWORD, std::string> named;
  for (DWORD i = 0; i < exp->NumberOfNames; ++i) {
    const std::string name = reinterpret_cast<const char *>(image() + names[i]);
    const DWORD ordinal = exp->Base + nameOrdinals[i];
    named[ordinal] = name;
    auto it = table.find(name);
    if (it == table.end())
      ADD_FAILURE() << "exports " << name << " @" << ordinal << ", no export of the library";
    else EXPECT_EQ(ordinal, it->second) << name;
  }
  EXPECT_EQ(exp->NumberOfNames, 106u);
  DWORD exported = 0;
  for (DWORD i = 0; i < exp->NumberOfFunctions; ++i) {
    if (functions[i] != 0) {
      ++exported;
      EXPECT_TRUE(named.count(exp->Base + i)) << "ordinal " << exp->Base + i << " has no name";
    }
  }
  EXPECT_EQ(exported, 106u) << "ordinals exported";
  FreeLibrary(dll);
}

TEST(Abi, VersionResourceSaysTheRevision) {
  const std::string dll = qelvm::test::programDir() + "QELVM32.dll";
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(dll.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string data(size, '\xa5');
  ASSERT_TRUE(GetFileVersionInfoA(dll.c_str(), 0, size, &data[0]));
  VS_FIXEDFILEINFO *fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(&data[0], "\\", reinterpret_cast<void **>(&fixed), &length));
  ASSERT_GE(length, sizeof *fixed);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020007u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0xFFFF0000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020007u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0xFFFF0000u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  char *text = nullptr;
  ASSERT_TRUE(VerQueryValueA(&data[0], "\\StringFileInfo\\040904B0\\FileVersion",
                             reinterpret_cast<void **>(&text), &length));
  EXPECT_STREQ(text, "2.7.65535.0");
}

// A stdcall export pops its own arguments: a wrong count would move the
// host's stack pointer.  DBPrintf is the cdecl one: the caller pops.
TEST(Abi, DebugHooksTakeExactlyTheirArguments) {
  struct Hook {
    const char *name;
    const void *fn;
    int slots;
    int delta;
  };
  const Hook hooks[] = {
      {"DBFile", reinterpret_cast<const void *>(&DBFile), 1, 0},
      {"DBPort", reinterpret_cast<const void *>(&DBPort), 1, 0},
      {"DBHeap", reinterpret_cast<const void *>(&DBHeap), 1, 0},
      {"DBAppend", reinterpret_cast<const void *>(&DBAppend), 1, 0},
      {"DBCallBack", reinterpret_cast<const void *>(&DBCallBack), 2, 0},
      {"DBVPrintf", reinterpret_cast<const void *>(&DBVPrintf), 2, 0},
      {"VMRevision", reinterpret_cast<const void *>(&VMRevision), 0, 0},
      {"VMGetSystemVersion", reinterpret_cast<const void *>(&VMGetSystemVersion), 0, 0},
      {"DBPrintf", reinterpret_cast<const void *>(&DBPrintf), 1, -4},
      {"DBPrintf", reinterpret_cast<const void *>(&DBPrintf), 5, -20},
  };
  for (const Hook &h : hooks)
    EXPECT_EQ(qelvm_stack_delta(h.fn, h.slots), h.delta) << h.name << " with " << h.slots;
}

}  // namespace
