#!/usr/bin/env python3
"""cmake/exports.py on a small interface of its own: the reference it
makes, byte for byte, and the failures it finds in a header, a .def and a
frame that disagree."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake",
                      "exports.py")

DEF = """\
LIBRARY DEMO
EXPORTS
  DMOpen@8      @2
  DMClose@4     @1
  DMPrintf      @7
  DMLongName@20 @3
"""

HEADER = """\
/* 3. Records */
typedef int DMThing;

/* ---------------------------------------------------------------------- */
/* 4. Exports                                                             */
/* ---------------------------------------------------------------------- */
/* The division's own text, which the reference leaves out. */

/* --- Files ----------------------------------------------------------- */
/* Files are **things**. */

/* `DMOpen` opens, `DMClose` closes.
 * Both give 0. */
QELVMEXTERN int     QELVMAPI DMOpen(DMThing *thing, int mode);
QELVMEXTERN void    QELVMAPI DMClose(DMThing *thing);

/* --- Text ------------------------------------------------------------ */
/* Formats. */
QELVMEXTERN int     QELVMAPIV DMPrintf(char *out, const char *format, ...);
/* A declaration too long for one line. */
QELVMEXTERN int     QELVMAPI DMLongName(DMThing *first, const char *second, unsigned third,
                                        unsigned long fourth, void *fifth);

/* ---------------------------------------------------------------------- */
/* 5. Layout checks                                                       */
/* ---------------------------------------------------------------------- */
"""

FRAME = """\
# Demo reference

<!-- contents: made from the headings -->

## Conventions

Plain.

<!-- exports: made from include/qelvm32.h -->
<!-- /exports -->
## Ordinals

<!-- ordinal table: made from src/frame/QELVM32.def -->
"""

REFERENCE = """\
# Demo reference

1. [Conventions](#conventions)
2. [Files](#files)
3. [Text](#text)
4. [Ordinals](#ordinals)

## Conventions

Plain.

## Files

Files are **things**.

### `DMOpen` (2) and `DMClose` (1)

```c
int DMOpen(DMThing *thing, int mode);
void DMClose(DMThing *thing);
```

`DMOpen` opens, `DMClose` closes.
Both give 0.

## Text

### `DMPrintf` (7, cdecl)

```c
int DMPrintf(char *out, const char *format, ...);
```

Formats.

### `DMLongName` (3)

```c
int DMLongName(DMThing *first, const char *second, unsigned third, unsigned long fourth,
               void *fifth);
```

A declaration too long for one line.

## Ordinals

| Ordinal | Export | Ordinal | Export | Ordinal | Export |
|---|---|---|---|---|---|
| 1 | DMClose | 3 | DMLongName | | |
| 2 | DMOpen | 7 | DMPrintf | | |
"""


class Exports(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        return path

    def run_script(self, *args):
        return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True)

    def inputs(self, header=HEADER, frame=FRAME, defs=DEF):
        return self.write("demo.def", defs), self.write("demo.h", header), self.write("api.md", frame)

    def test_the_reference_is_made_from_the_header_the_def_and_the_frame(self):
        out = os.path.join(self.dir.name, "out.md")
        result = self.run_script("reference", *self.inputs(), out)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, encoding="utf-8", newline="") as f:
            self.assertEqual(f.read(), REFERENCE)

    def test_the_table_lists_every_export_by_ordinal(self):
        out = os.path.join(self.dir.name, "table.inc")
        defs, _, _ = self.inputs()
        self.assertEqual(self.run_script("table", defs, out).returncode, 0)
        with open(out, encoding="utf-8") as f:
            self.assertEqual(f.read().splitlines()[1:], [
                "QELVM_EXPORT(1, DMClose)", "QELVM_EXPORT(2, DMOpen)",
                "QELVM_EXPORT(3, DMLongName)", "QELVM_EXPORT(7, DMPrintf)"])

    def test_agreement_passes_the_check(self):
        result = self.run_script("check", *self.inputs())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("4 exports", result.stdout)

    def test_each_disagreement_is_named(self):
        # (what changes in the inputs, the failure the check must report)
        cases = [
            ({"header": HEADER.replace("/* Formats. */\n", "")},
             "DMPrintf has no contract: no comment right above its declaration"),
            ({"header": HEADER.replace("`DMOpen` opens, `DMClose` closes.", "Opens and closes.")},
             "DMOpen shares the comment above it, which does not name it"),
            ({"header": HEADER.replace("QELVMAPIV DMPrintf", "QELVMAPI DMPrintf")},
             "DMPrintf is undecorated (cdecl) in the .def but declared QELVMAPI"),
            ({"header": HEADER.replace("QELVMAPI DMOpen", "QELVMAPIV DMOpen")},
             "DMOpen is decorated (stdcall) in the .def but declared QELVMAPIV"),
            ({"defs": DEF + "  DMGone@4      @9\n"},
             "DMGone @9 is not declared in the header"),
            ({"defs": DEF.replace("  DMClose@4     @1\n", "")},
             "DMClose is declared or referenced as an export but not in the .def"),
            ({"frame": FRAME + "See `DMOpen` (5).\n"},
             "the reference gives DMOpen ordinal 5, the .def 2"),
            ({"frame": FRAME.replace("<!-- /exports -->\n", "")},
             "the marker lines of the contents, the exports or the ordinals are missing"),
            ({"header": HEADER.replace("/* 4. Exports", "/* 4. Calls")},
             "no division 4. Exports before 5. Layout checks"),
        ]
        for change, failure in cases:
            with self.subTest(failure=failure):
                result = self.run_script("check", *self.inputs(**change))
                self.assertEqual(result.returncode, 1)
                self.assertIn(failure, result.stderr)


if __name__ == "__main__":
    unittest.main()
