#!/usr/bin/env python3
"""The export table's one home is src/frame/QELVM32.def; everything else
that lists the exports is made from it or checked against it here.

  exports.py table DEF OUT
      the table for C and C++: one QELVM_EXPORT(ordinal, name) line per
      export, ordinals ascending (the ABI test includes it).
  exports.py reference DEF HEADER FRAME OUT
      the reference doc/api.md: the frame docs/api.md with the families and
      contracts of the header, the contents and the ordinal table written in.
  exports.py check DEF HEADER FRAME
      fails unless every export of the .def is declared in the header
      (QELVMAPI when decorated in the .def, QELVMAPIV when not) under a
      comment that is its contract, and named in the reference as
      `Name` (ordinal); and neither names an export the .def lacks.

How the header's division 4 ("4. Exports", up to "5. Layout checks") is
read, line by line:

  /* --- Title ------ */             a family: a "## Title" section
  /* text */ then an empty line     the family's own text
  /* text */ then declarations      an entry: "### `Name` (ordinal)" for each
                                    export declared, the declarations as a
                                    host writes them (QELVMEXTERN and
                                    QELVMAPI[V] left out), then the text
  declarations without a comment    a failure for each export among them

Comment text is Markdown and goes into the reference as it stands.  When
several exports share one comment, the comment must name each of them, so
that an export whose own comment went missing cannot pass for one of them.

Exit status 0, or 1 with the failures on stderr.
"""

import re
import sys

# The frame's marker lines: where the made parts go.
CONTENTS_MARKER = "<!-- contents: made from the headings -->"
EXPORTS_BEGIN = "<!-- exports: made from include/qelvm32.h -->"
EXPORTS_END = "<!-- /exports -->"
ORDINAL_MARKER = "<!-- ordinal table: made from src/frame/QELVM32.def -->"

DIVISION_BEGIN = "/* 4. Exports"
DIVISION_END = "/* 5. Layout checks"

# Declarations break after a comma at this column, as the header's format does.
COLUMNS = 100

# One export of the .def: "    Name@8  @14" (decorated: stdcall) or "    Name  @81".
DEF_LINE = re.compile(r"^[ \t]+([A-Za-z_]\w*)(@[0-9]+)?[ \t]+@([0-9]+)")
# A prototype in the header, up to its opening parenthesis.
PROTOTYPE = re.compile(r"QELVMEXTERN[^;(]*?\b(QELVMAPIV?)[ \t]+([A-Za-z_]\w*)[ \t]*\(")
FAMILY = re.compile(r"^/\* --- (.*[^ -]) -+ \*/$")
# How the reference names an export: `Name` (14) or `Name` (81, cdecl).
MENTION = re.compile(r"`([A-Za-z_]\w*)` \(([0-9]+)[,)]")


class Export:
    def __init__(self, name, ordinal, stdcall):
        self.name, self.ordinal, self.stdcall = name, ordinal, stdcall


def read_def(path):
    """The exports of a .def, in ordinal order."""
    exports = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = DEF_LINE.match(line)
            if m:
                exports.append(Export(m.group(1), int(m.group(3)), m.group(2) is not None))
    return sorted(exports, key=lambda e: e.ordinal)


def read_text(path):
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()


def comment_text(lines):
    """A comment's lines as Markdown: the comment marks taken off."""
    out = []
    for line in lines:
        line = re.sub(r"^/\* ?", "", line)
        line = re.sub(r"^ \*( |$)", "", line)
        line = re.sub(r"[ \t]*\*/[ \t]*$", "", line)
        out.append(line.rstrip(" \t"))
    return "\n".join(out).strip()


def plain_declaration(statement):
    """A declaration as a host writes it: on one line, or broken after its
    commas at COLUMNS with the further lines under the first argument."""
    s = re.sub(r"QELVMEXTERN[ \t]+", "", statement)
    s = re.sub(r"[ \t]*QELVMAPIV?[ \t]+", " ", s)
    s = re.sub(r"[ \t\n]+", " ", s)
    s = re.sub(r"\* ([A-Za-z_])", r"*\1", s)
    s = s.replace("( ", "(").strip()
    open_at = s.find("(")
    if len(s) <= COLUMNS or open_at < 0 or s.startswith("#"):
        return s
    pad = " " * (open_at + 1)
    pieces = s.replace(", ", ",\n").split("\n")
    lines, line = [], pieces[0]
    for piece in pieces[1:]:
        if len(line) + 1 + len(piece) > COLUMNS:
            lines.append(line)
            line = pad + piece
        else:
            line += " " + piece
    lines.append(line)
    return "\n".join(lines)


def anchor(title):
    """The anchor a Markdown renderer gives a heading."""
    return re.sub(r"[^a-z0-9 _-]", "", title.lower()).replace(" ", "-")


class Families:
    """The header's division 4 as the Markdown of its families."""

    def __init__(self, exports):
        self.ordinals = {e.name: e.ordinal for e in exports}
        self.md = []
        self.failures = []
        self.in_family = False
        self.comment = []
        self.code = []

    def entry(self):
        """Writes the entry gathered so far (its comment and its code)."""
        comment, code = self.comment, self.code
        self.comment, self.code = [], []
        if not comment and not code:
            return
        text = comment_text(comment)
        statements, statement, mentions, names = [], None, [], []
        for line in code:
            if line.startswith("#"):
                statements.append(line)
                continue
            statement = line if statement is None else statement + " " + line
            if not line.rstrip(" \t").endswith(";"):
                continue
            statements.append(statement)
            m = PROTOTYPE.search(statement)
            if m:
                convention, name = m.groups()
                names.append(name)
                if name not in self.ordinals:
                    mentions.append(f"`{name}` (?)")
                elif convention == "QELVMAPIV":
                    mentions.append(f"`{name}` ({self.ordinals[name]}, cdecl)")
                else:
                    mentions.append(f"`{name}` ({self.ordinals[name]})")
                if not comment:
                    self.failures.append(
                        f"{name} has no contract: no comment right above its declaration")
            statement = None
        declarations = "".join(plain_declaration(s) + "\n" for s in statements)
        if len(names) > 1:
            for name in names:
                if f"`{name}`" not in text:
                    self.failures.append(
                        f"{name} shares the comment above it, which does not name it: "
                        "its own contract is missing")
        if mentions:
            heading = mentions[-1]
            if len(mentions) > 1:
                heading = ", ".join(mentions[:-1]) + " and " + heading
            self.md.append(f"### {heading}\n\n```c\n{declarations}```\n\n{text}\n\n")
        elif declarations:
            self.md.append(f"{text}\n\n```c\n{declarations}```\n\n")
        elif self.in_family:
            self.md.append(f"{text}\n\n")

    def read(self, lines):
        in_comment = False
        for line in lines:
            if in_comment:
                self.comment.append(line)
                in_comment = not re.search(r"\*/[ \t]*$", line)
                continue
            family = FAMILY.match(line)
            if family:
                self.entry()
                self.in_family = True
                self.md.append(f"## {family.group(1)}\n\n")
            elif line.startswith("/*"):
                # A comment ends the entry before it: a comment with no
                # declaration after it stands as text of its own.
                self.entry()
                self.comment.append(line)
                in_comment = not re.search(r"\*/[ \t]*$", line)
            elif not line.strip(" \t"):
                self.entry()
            else:
                self.code.append(line)
        self.entry()
        return "".join(self.md)


def export_division(header_text):
    """The lines of division 4, without its heading (the title line and the
    rule under it) and without the rule above division 5; None when the
    header has no such division."""
    begin = header_text.find(DIVISION_BEGIN)
    end = header_text.find(DIVISION_END)
    if begin < 0 or end < begin:
        return None
    lines = header_text[begin:end].split("\n")
    lines = lines[2:]
    while lines and (not lines[-1].strip() or re.fullmatch(r"/\* -+ \*/", lines[-1])):
        lines.pop()
    return lines


def ordinal_table(exports):
    """Three ordinal-export column pairs, read down each column."""
    rows = (len(exports) + 2) // 3
    out = ["| Ordinal | Export | Ordinal | Export | Ordinal | Export |\n",
           "|---|---|---|---|---|---|\n"]
    for row in range(rows):
        line = "|"
        for column in range(3):
            i = column * rows + row
            line += f" {exports[i].ordinal} | {exports[i].name} |" if i < len(exports) else " | |"
        out.append(line + "\n")
    return "".join(out)


def make_reference(exports, header_path, frame_path):
    """(the reference, its failures)."""
    lines = export_division(read_text(header_path))
    if lines is None:
        return None, [f"{header_path}: no division 4. Exports before 5. Layout checks"]
    families = Families(exports)
    md = families.read(lines)

    frame = read_text(frame_path)
    at, until = frame.find(EXPORTS_BEGIN), frame.find(EXPORTS_END)
    if (at < 0 or until < at or CONTENTS_MARKER not in frame or ORDINAL_MARKER not in frame):
        return None, families.failures + [
            f"{frame_path}: the marker lines of the contents, the exports or the ordinals are missing"]
    reference = frame[:at] + md + frame[until + len(EXPORTS_END) + 1:]

    contents = []
    for line in reference.split("\n"):
        m = re.match(r"^## (.+)$", line)
        if m:
            contents.append(f"{len(contents) + 1}. [{m.group(1)}](#{anchor(m.group(1))})\n")
    reference = reference.replace(CONTENTS_MARKER + "\n", "".join(contents))
    reference = reference.replace(ORDINAL_MARKER + "\n", ordinal_table(exports))
    return reference, families.failures


def check(exports, header_path, frame_path):
    """The disagreements of the .def, the header and the reference."""
    declared = {m.group(2): m.group(1) for m in PROTOTYPE.finditer(read_text(header_path))}
    reference, failures = make_reference(exports, header_path, frame_path)
    mentioned = {}
    for m in MENTION.finditer(reference or ""):
        name, said = m.group(1), int(m.group(2))
        if re.fullmatch(r"[A-Z0-9_]+", name):
            continue  # a constant with its value, such as `QELVM_CLIPBOARD_TRIES` (5)
        mentioned.setdefault(name, []).append(said)

    for e in exports:
        convention = declared.get(e.name)
        if convention is None:
            failures.append(f"{e.name} @{e.ordinal} is not declared in the header")
        elif e.stdcall and convention != "QELVMAPI":
            failures.append(f"{e.name} is decorated (stdcall) in the .def but declared {convention}")
        elif not e.stdcall and convention != "QELVMAPIV":
            failures.append(f"{e.name} is undecorated (cdecl) in the .def but declared {convention}")
        if e.name not in mentioned:
            failures.append(
                f"{e.name} @{e.ordinal} is not in the reference as `{e.name}` ({e.ordinal})")
        for said in mentioned.get(e.name, []):
            if said != e.ordinal:
                failures.append(f"the reference gives {e.name} ordinal {said}, the .def {e.ordinal}")
    names = {e.name for e in exports}
    for name in list(declared) + list(mentioned):
        if name not in names:
            failures.append(f"{name} is declared or referenced as an export but not in the .def")
    return list(dict.fromkeys(failures))


def write_if_different(path, text):
    try:
        if read_text(path) == text:
            return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def fail(title, failures):
    print(title + "\n  " + "\n  ".join(failures), file=sys.stderr)
    return 1


def main(argv):
    usage = ("usage: exports.py table DEF OUT | reference DEF HEADER FRAME OUT"
             " | check DEF HEADER FRAME")
    mode, args = (argv[1], argv[2:]) if len(argv) > 1 else (None, [])
    if mode == "table" and len(args) == 2:
        exports = read_def(args[0])
        text = "/* Made from src/frame/QELVM32.def at build time: do not edit. */\n"
        text += "".join(f"QELVM_EXPORT({e.ordinal}, {e.name})\n" for e in exports)
        write_if_different(args[1], text)
        return 0
    if mode == "reference" and len(args) == 4:
        reference, failures = make_reference(read_def(args[0]), args[1], args[2])
        if failures:
            return fail("The reference cannot be made:", failures)
        write_if_different(args[3], reference)
        return 0
    if mode == "check" and len(args) == 3:
        exports = read_def(args[0])
        failures = check(exports, args[1], args[2])
        if failures:
            return fail("The .def, the header and the reference disagree:", failures)
        print(f"{len(exports)} exports: the .def, the header and the reference agree")
        return 0
    print(usage, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
