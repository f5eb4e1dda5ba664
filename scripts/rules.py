#!/usr/bin/env python3
"""The rules of CONTRIBUTING.md that a script can check, over the tree.

  windows-headers  <windows.h> and the other Windows headers are included
                   only by the platform room (src/os) and the DLL's entry
                   point (src/frame/entry.cpp)
  windows-calls    no other source of src/ calls a function that the DLL
                   imports from a Windows system DLL (checked when a built
                   DLL is given or found: --dll, else build/win32/bin)
  export-names     each name of the export table is defined in one file,
                   the one with its banner, and nowhere declared again; no
                   other function of src/ takes a name as exports do (a
                   capital first letter: internal functions are camelCase)
  status-words     status words by name: no number is returned as a
                   VMError, stored in one or, in a test, expected of one

    python3 scripts/rules.py [--root DIR] [--dll QELVM32.dll]

Exits 1 and names every breach, 0 when there is none.
"""

import argparse
import os
import re
import struct
import sys

ROOM = "src/os/"
ENTRY = "src/frame/entry.cpp"

# Names the loader gives the entry point's functions.
LOADER_NAMES = {"DllMain", "DllMainCRTStartup", "QelvmDllEntry"}

WINDOWS_HEADER = re.compile(
    r"^[ \t]*#[ \t]*include[ \t]*[<\"]("
    r"windows|win[a-z0-9_]*|objbase|ole[a-z0-9]*|shl[a-z]*|shell[a-z]*|commctrl|commdlg|"
    r"psapi|tlhelp32|dbghelp|mmsystem|winternl|ntstatus|rpc[a-z]*|sddl|aclapi|lm[a-z]*|"
    r"mapi[a-z]*|wtsapi32|imagehlp|iphlpapi|setupapi|userenv)\.h[>\"]",
    re.IGNORECASE | re.MULTILINE)

# The C runtime's DLL: its functions are the C library's, not Windows'.
C_RUNTIME = {"msvcrt.dll"}

KEYWORDS = {"return", "else", "case", "new", "delete", "throw", "sizeof", "co_return",
            "co_await", "alignof", "decltype", "typeid", "not", "and", "or", "if", "while",
            "for", "switch", "do", "goto", "noexcept", "static_assert", "operator"}


# ---- Reading sources --------------------------------------------------------

def sources(root, folders):
    """Relative paths of the C and C++ sources under folders, sorted."""
    found = []
    for folder in folders:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in files:
                if name.endswith((".c", ".cpp", ".h")):
                    found.append(os.path.relpath(os.path.join(base, name), root).replace(os.sep, "/"))
    return sorted(found)


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def strip(text):
    """The code alone: comments, string and character literals become
    spaces (newlines kept, so that line numbers stay)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def line_of(text, at):
    return text.count("\n", 0, at) + 1


def previous_token(code, at):
    """The token before position at, skipping white space."""
    j = at - 1
    while j >= 0 and code[j].isspace():
        j -= 1
    if j < 0:
        return ""
    if code[j].isalnum() or code[j] == "_":
        k = j
        while k >= 0 and (code[k].isalnum() or code[k] == "_"):
            k -= 1
        return code[k + 1:j + 1]
    return code[j]


def declared_names(code):
    """(name, position) of every function that code declares or defines:
    a name before "(" that follows a type, not an operator or a keyword."""
    for m in re.finditer(r"\b([A-Za-z_]\w*)\s*\(", code):
        before = previous_token(code, m.start(1))
        if not before or before in KEYWORDS:
            continue
        if before in "*&":
            # "Type *name(" declares; "a && name(", "= *name(" and the like
            # are expressions.
            star = code.rfind(before, 0, m.start(1))
            ahead = previous_token(code, star)
            if not ahead or not (ahead[0].isalnum() or ahead[0] == "_" or ahead == ">") \
                    or ahead in KEYWORDS:
                continue
        elif not (before[0].isalpha() or before[0] == "_"):
            continue  # an operator, a bracket, a member access (a.b(), a->b())
        yield m.group(1), m.start(1)


# ---- The rules ----------------------------------------------------------------

def check_windows_headers(root, breaches):
    for path in sources(root, ["src"]):
        if path.startswith(ROOM) or path == ENTRY:
            continue
        text = read(root, path)
        for m in WINDOWS_HEADER.finditer(text):
            breaches.append(f"windows-headers: {path}:{line_of(text, m.start())}: includes "
                            f"{m.group(1)}.h outside the platform room")


def pe_imports(dll):
    """{dll name: [function names]} of a PE32 file's import table."""
    with open(dll, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{dll}: no PE file")
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional = struct.unpack_from("<H", data, pe + 20)[0]
    opt = pe + 24
    if struct.unpack_from("<H", data, opt)[0] != 0x10B:
        raise ValueError(f"{dll}: not a 32-bit image")
    import_rva = struct.unpack_from("<I", data, opt + 96 + 8)[0]
    table = opt + optional
    spans = [struct.unpack_from("<IIII", data, table + 40 * k + 8) for k in range(sections)]

    def at(rva):
        for size, virtual, raw_size, raw in spans:
            if virtual <= rva < virtual + max(size, raw_size):
                return rva - virtual + raw
        raise ValueError(f"{dll}: RVA {rva:#x} in no section")

    def text(rva):
        o = at(rva)
        return data[o:data.index(b"\0", o)].decode("ascii")

    imports = {}
    d = at(import_rva)
    while True:
        lookup, _, _, name_rva, thunks = struct.unpack_from("<IIIII", data, d)
        if name_rva == 0:
            break
        names = []
        t = at(lookup or thunks)
        while True:
            entry = struct.unpack_from("<I", data, t)[0]
            if entry == 0:
                break
            if not entry & 0x80000000:
                names.append(text(entry + 2))
            t += 4
        imports[text(name_rva).lower()] = names
        d += 20
    return imports


def windows_functions(dll):
    """The functions dll imports from Windows' own DLLs."""
    names = set()
    for library, functions in pe_imports(dll).items():
        if library not in C_RUNTIME:
            names.update(functions)
    return names


def check_windows_calls(root, names, breaches):
    call = re.compile(r"\b(" + "|".join(sorted(names)) + r")\s*\(")
    for path in sources(root, ["src"]):
        if path.startswith(ROOM) or path == ENTRY:
            continue
        text = read(root, path)
        for m in call.finditer(strip(text)):
            breaches.append(f"windows-calls: {path}:{line_of(text, m.start())}: calls "
                            f"{m.group(1)} outside the platform room")


def exports(root):
    """The export table's names, from src/frame/QELVM32.def."""
    names = []
    in_exports = False
    for line in read(root, "src/frame/QELVM32.def").splitlines():
        line = line.split(";")[0].strip()
        if line.upper() == "EXPORTS":
            in_exports = True
        elif in_exports and line:
            names.append(line.split()[0].split("@")[0])
    return names


def check_export_names(root, breaches):
    exported = set(exports(root))
    banner = re.compile(r"/\* ===== (\w+) \(QELVM32\.@\d+\)")
    banners = {}
    texts = {path: read(root, path) for path in sources(root, ["src"])}
    for path, text in texts.items():
        for m in banner.finditer(text):
            banners.setdefault(m.group(1), []).append(path)
    home = {name: paths[0] for name, paths in banners.items() if len(paths) == 1}
    for name, paths in sorted(banners.items()):
        if len(paths) > 1:
            breaches.append(f"export-names: {name} has a banner in each of {', '.join(paths)}")
    for name in sorted(exported - banners.keys()):
        breaches.append(f"export-names: {name} has no banner in src/")

    codes = {path: strip(text) for path, text in texts.items()}
    types = set()
    for code in codes.values():
        types.update(re.findall(r"\b(?:class|struct|union|enum(?:\s+class)?)\s+(\w+)", code))
        types.update(re.findall(r"\busing\s+(\w+)\s*=", code))
        types.update(re.findall(r"\btypedef\b[^;]*?\b(\w+)\s*;", code))
    for path, code in codes.items():
        for name, at in declared_names(code):
            where = f"{path}:{line_of(code, at)}"
            if name in exported:
                if name in home and home[name] != path:
                    breaches.append(f"export-names: {where}: {name} is an export, declared or "
                                    f"defined outside its file ({home.get(name)})")
            elif (name[0].isupper() and not name.isupper() and name not in types
                  and not (path == ENTRY and name in LOADER_NAMES)):
                breaches.append(f"export-names: {where}: {name} is named as exports are; "
                                f"internal functions are camelCase")


RETURN_NUMBER = re.compile(r"\breturn\s+(0x[0-9A-Fa-f]+|\d+)[uUlL]*\s*;")
STORE_NUMBER = re.compile(r"\bVMError\s+\w+\s*=\s*(0x[0-9A-Fa-f]+|\d+)[uUlL]*\s*[;,)]")


def is_status_word(number):
    """Whether a literal names a status word (0xa5a5 and the like, which
    tests store to see whether a call wrote, do not)."""
    value = int(number, 0)
    return value <= 88 or value in (98, 99, 0xFFFF) or 0x4000 <= value <= 0x41FF
VMERROR_FUNCTION = re.compile(
    r"\bVMError\s+(?:QELVMAPI\s+|QELVMCALLBACK\s+|QELVMAPIV\s+)?[\w:]+\s*\(")


def matching(code, at, open_char, close_char):
    """The position after the bracket that closes the one at `at`."""
    depth = 0
    for j in range(at, len(code)):
        if code[j] == open_char:
            depth += 1
        elif code[j] == close_char:
            depth -= 1
            if depth == 0:
                return j + 1
    return len(code)


def check_status_words(root, breaches):
    for path in sources(root, ["src", "tests", "tools", "fuzz", "bench"]):
        text = read(root, path)
        code = strip(text)
        for m in STORE_NUMBER.finditer(code):
            if not is_status_word(m.group(1)):
                continue
            breaches.append(f"status-words: {path}:{line_of(code, m.start())}: a VMError holds "
                            f"the number {m.group(1)}, not a status word's name")
        for m in VMERROR_FUNCTION.finditer(code):
            after = matching(code, m.end() - 1, "(", ")")
            rest = re.match(r"\s*(?:const\s*)?(?:noexcept\s*)?([{;=])", code[after:])
            if not rest or rest.group(1) != "{":
                continue  # a declaration or a function pointer
            body_start = after + rest.start(1)
            body = code[body_start:matching(code, body_start, "{", "}")]
            for r in RETURN_NUMBER.finditer(body):
                if not is_status_word(r.group(1)):
                    continue
                at = body_start + r.start()
                breaches.append(f"status-words: {path}:{line_of(code, at)}: returns the number "
                                f"{r.group(1)} as a VMError, not a status word's name")
        for m in re.finditer(r"\b(?:EXPECT|ASSERT)_STATUS\s*\(", code):
            args_end = matching(code, m.end() - 1, "(", ")")
            args = code[m.end():args_end - 1]
            depth, last = 0, 0
            for j, c in enumerate(args):
                depth += c in "([{"
                depth -= c in ")]}"
                if c == "," and depth == 0:
                    last = j + 1
            expected = args[last:].strip()
            if re.fullmatch(r"(0x[0-9A-Fa-f]+|\d+)[uUlL]*", expected) and \
                    is_status_word(expected.rstrip("uUlL")):
                breaches.append(f"status-words: {path}:{line_of(code, m.start())}: expects the "
                                f"number {expected}, not a status word's name")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--dll", help="the built QELVM32.dll (default: build/win32/bin's)")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    dll = args.dll or os.path.join(root, "build", "win32", "bin", "QELVM32.dll")

    breaches = []
    check_windows_headers(root, breaches)
    if os.path.exists(dll):
        check_windows_calls(root, windows_functions(dll), breaches)
    elif args.dll:
        breaches.append(f"windows-calls: {dll} does not exist")
    check_export_names(root, breaches)
    check_status_words(root, breaches)

    for b in breaches:
        print(b, file=sys.stderr)
    checked = "headers, calls, export names, status words" if os.path.exists(dll) else \
        "headers, export names, status words (no built DLL: calls not checked)"
    if breaches:
        print(f"rules: {len(breaches)} breaches ({checked})", file=sys.stderr)
        return 1
    print(f"rules: kept ({checked})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
