#!/usr/bin/env python3
"""scripts/rules.py on a small tree of its own: a tree that keeps every rule
passes, and each breach is named with its file and line.  With a DLL given
(rules_test.py QELVM32.dll), the import table it reads from it too."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "rules.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
import rules  # noqa: E402

DLL = sys.argv.pop(1) if len(sys.argv) > 1 else None

DEF = """\
LIBRARY QELVM32
EXPORTS
  FMOpen@8      @2
  vmemset@12    @125
"""

KEPT = {
    "src/frame/QELVM32.def": DEF,
    "src/frame/entry.cpp": """\
#include <windows.h>
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) { return TRUE; }
""",
    "src/os/files.cpp": """\
#include <windows.h>
VMError openFile(const char *name) {
  if (CreateFileA(name) == INVALID_HANDLE_VALUE) return mapOsError();
  return VME_OK;
}
""",
    "src/fm/open.cpp": """\
// Calls CreateFileA( through the room; "GetLastError(" in a string is text.
#include "os/files.h"
struct Opener { Opener(int); };
/* ===== FMOpen (QELVM32.@2) ===== */
extern "C" VMError QELVMAPI FMOpen(FileSpec *spec, VMDWord mode) {
  VMError status = 0xa5a5;  // not written yet
  if (spec && mode && openFile(spec->name) != VME_OK) return VME_OPEN;
  return status == VME_OK ? VME_OK : status;
}
""",
    "src/util/primitives.cpp": """\
/* ===== vmemset (QELVM32.@125) ===== */
void *QELVMAPI vmemset(void *dest, VMLong value, VMDWord count) { return dest; }
static int count(const char *a) { return a && *a ? FMOpen(0, 0) : 0; }
""",
    "tests/fm/open_test.cpp": """\
TEST(Open, Missing) { EXPECT_STATUS(FMOpen(&spec, 0), VME_NOSPEC); }
""",
}

BREACHES = {
    "src/lang/langmod.cpp": ("""\
#include <cstring>

#include <windows.h>
VMWord LoadLanguageText(VMWord id) { return 0; }
VMError QELVMAPI FMOpen(FileSpec *spec, VMDWord mode);
VMError unload(HMODULE module) {
  FreeLibrary(module);
  return 0;
}
""", [
        "windows-headers: src/lang/langmod.cpp:3:",
        "windows-calls: src/lang/langmod.cpp:7: calls FreeLibrary",
        "export-names: src/lang/langmod.cpp:4: LoadLanguageText",
        "export-names: src/lang/langmod.cpp:5: FMOpen is an export",
        "status-words: src/lang/langmod.cpp:8: returns the number 0",
    ]),
    "tests/lang/langmod_test.cpp": ("""\
TEST(Lang, Codes) {
  VMError status = 99;
  EXPECT_STATUS(FMOpen(&spec,
                       0),
                0x4014);
}
""", [
        "status-words: tests/lang/langmod_test.cpp:2: a VMError holds the number 99",
        "status-words: tests/lang/langmod_test.cpp:3: expects the number 0x4014",
    ]),
    "src/util/memblock.cpp": ("""\
/* ===== vmemset (QELVM32.@125) ===== */
""", [
        "export-names: vmemset has a banner in each of src/util/memblock.cpp, "
        "src/util/primitives.cpp",
    ]),
}


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)


def run(root):
    breaches = []
    rules.check_windows_headers(root, breaches)
    rules.check_windows_calls(root, {"CreateFileA", "FreeLibrary", "GetLastError"}, breaches)
    rules.check_export_names(root, breaches)
    rules.check_status_words(root, breaches)
    return breaches


class Rules(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, KEPT)
            self.assertEqual(run(root), [])
            done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True,
                                  text=True)
            self.assertEqual(done.returncode, 0, done.stderr)

    def test_each_breach_is_named_where_it_is(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, KEPT)
            write(root, {path: text for path, (text, _) in BREACHES.items()})
            found = run(root)
            expected = [e for _, (_, named) in BREACHES.items() for e in named]
            for e in expected:
                self.assertTrue(any(b.startswith(e) for b in found), f"{e} not in {found}")
            self.assertEqual(len(found), len(expected), found)

    @unittest.skipUnless(DLL, "no DLL given")
    def test_the_dll_imports_are_read_from_its_table(self):
        imports = rules.pe_imports(DLL)
        self.assertIn("GetLastError", imports["kernel32.dll"])
        self.assertIn("memcpy", imports["msvcrt.dll"])
        functions = rules.windows_functions(DLL)
        self.assertIn("RegCreateKeyExA", functions)
        self.assertNotIn("memcpy", functions)


if __name__ == "__main__":
    unittest.main()
