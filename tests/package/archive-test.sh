#!/bin/sh
# archive-test.sh BUILD SOURCE VERSION OBJDUMP: makes the three archives with
# cpack and checks them as a company that ships the library would:
#   - QELVM32-<version>-win32.zip holds exactly the installed tree, byte for
#     byte, under one top directory, with the licence, the notices, the
#     README, the changelog, the .def and the pkg-config file;
#   - every archive (release, -tests, -debug) holds LICENSE and
#     THIRD-PARTY-NOTICES;
#   - the shipped images (DLL, tool, language modules) carry no debug
#     information; the DLL and the tool name their .debug file of the debug
#     archive with its CRC-32, and that file holds the debug information;
#   - the programs load on Windows XP.
set -eu
BUILD=$1 SOURCE=$2 VERSION=$3 OBJDUMP=$4
. "$SOURCE/scripts/wine-scratch.sh"
scratch_make archive
name=QELVM32-$VERSION-win32

cpack --config "$BUILD/CPackConfig.cmake" -B "$SCRATCH/dist" >"$SCRATCH/cpack.log" 2>&1 ||
  { cat "$SCRATCH/cpack.log"; fail "cpack"; }
for zip in "$name" "$name-tests" "$name-debug"; do
  [ -f "$SCRATCH/dist/$zip.zip" ] || fail "no $zip.zip in: $(ls "$SCRATCH/dist")"
  mkdir "$SCRATCH/$zip"
  (cd "$SCRATCH/$zip" && cmake -E tar xf "$SCRATCH/dist/$zip.zip") || fail "unzip $zip"
  [ "$(ls "$SCRATCH/$zip")" = "$name" ] || fail "$zip: top directory: $(ls "$SCRATCH/$zip")"
  for f in LICENSE THIRD-PARTY-NOTICES; do
    cmp -s "$SOURCE/$f" "$SCRATCH/$zip/$name/$f" || fail "$zip.zip lacks $f"
  done
done
release=$SCRATCH/$name/$name
debug=$SCRATCH/$name-debug/$name
grep -q '^MIT License$' "$release/LICENSE" &&
  grep -q '^Copyright (c) [0-9-]* the QELVM32 authors$' "$release/LICENSE" || fail "LICENSE"

# The release is the installed tree.
cmake --install "$BUILD" --prefix "$SCRATCH/installed" >/dev/null || fail "cmake --install"
(cd "$SCRATCH/installed" && find . -type f | sort) >"$SCRATCH/installed.list"
(cd "$release" && find . -type f | sort) >"$SCRATCH/archive.list"
diff "$SCRATCH/installed.list" "$SCRATCH/archive.list" || fail "archive and install differ"
while read -r f; do
  cmp -s "$SCRATCH/installed/$f" "$release/$f" || fail "differs: $f"
done <"$SCRATCH/installed.list"

# What a developer looks for first.
for f in README.txt CHANGELOG.md lib/QELVM32.def lib/pkgconfig/qelvm32.pc; do
  [ -s "$release/$f" ] || fail "the release lacks $f"
done
cmp -s "$SOURCE/src/frame/QELVM32.def" "$release/lib/QELVM32.def" || fail "lib/QELVM32.def"
cmp -s "$SOURCE/CHANGELOG.md" "$release/CHANGELOG.md" || fail "CHANGELOG.md"
grep -q "^QELVM32 $VERSION for 32-bit Windows" "$release/README.txt" || fail "README.txt"
grep -q "^Version: $VERSION$" "$release/lib/pkgconfig/qelvm32.pc" || fail "qelvm32.pc version"
! grep -q "$BUILD\|$SCRATCH" "$release/lib/pkgconfig/qelvm32.pc" || fail "qelvm32.pc names the build"
# The debug archive holds the debug files and nothing else of the images.
(cd "$debug" && find . -type f | sort) >"$SCRATCH/debug.list"
printf '%s\n' ./LICENSE ./THIRD-PARTY-NOTICES ./bin/QELVM32.dll.debug ./bin/qelvm.exe.debug |
  sort | diff - "$SCRATCH/debug.list" || fail "the debug archive's files"

# Stripped images; debug links that match their debug files.
crc32() { python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$1"; }
# The debug link section: the file name, zeros to a 4-byte boundary, the
# CRC-32 (little-endian) of the debug file; printed as "NAME CRC".
debuglink() {
  "$OBJDUMP" -s -j .gnu_debuglink "$1" |
    sed -n 's/^ [0-9a-f]* \(\([0-9a-f]\{8\} \)\{1,4\}\).*/\1/p' | tr -d ' \n' |
    python3 -c 'import sys; b = bytes.fromhex(sys.stdin.read()); print(b[:b.index(0)].decode(), "%08x" % int.from_bytes(b[-4:], "little"))'
}
for f in bin/QELVM32.dll bin/qelvm.exe $(cd "$release" && find bin/lang -type f); do
  ! "$OBJDUMP" -h "$release/$f" | grep -q ' \.debug_' || fail "$f carries debug information"
  ! "$OBJDUMP" -t "$release/$f" | grep -q '^\[' || fail "$f carries a symbol table"
done
for f in bin/QELVM32.dll bin/qelvm.exe; do
  link=$(debuglink "$release/$f") || fail "$f has no debug link"
  file=${link% *} crc=${link#* }
  [ "$file" = "$(basename "$f").debug" ] || fail "$f links to '$file'"
  [ -f "$debug/bin/$file" ] || fail "the debug archive lacks bin/$file"
  [ "$crc" = "$(crc32 "$debug/bin/$file")" ] || fail "$f: the CRC of its link is not that of $file"
  "$OBJDUMP" -h "$debug/bin/$file" | grep -q ' \.debug_info ' || fail "$file holds no debug information"
done
[ "$(wc -c <"$release/bin/QELVM32.dll")" -lt 200000 ] || fail "QELVM32.dll is not stripped"

# Windows XP lacks GetTickCount64, which the C++ runtime's thread library
# imports: a program importing it would not even load there (tools/xp).
for f in bin/QELVM32.dll bin/qelvm.exe; do
  ! "$OBJDUMP" -p "$release/$f" | grep -q GetTickCount64 ||
    fail "$f imports GetTickCount64, which Windows XP lacks"
done
echo "archive test passed: $name.zip, $(wc -l <"$SCRATCH/archive.list") files; -tests.zip, -debug.zip"
