#!/bin/sh
# archive-test.sh BUILD SOURCE VERSION OBJDUMP: makes the release archive with
# cpack and checks that it is QELVM32-<version>-win32.zip holding exactly the
# installed tree, byte for byte, under one top directory, and that its
# programs load on Windows XP.
set -eu
BUILD=$1 SOURCE=$2 VERSION=$3 OBJDUMP=$4
. "$SOURCE/scripts/wine-scratch.sh"
scratch_make archive
name=QELVM32-$VERSION-win32

cpack --config "$BUILD/CPackConfig.cmake" -B "$SCRATCH/dist" >"$SCRATCH/cpack.log" 2>&1 ||
  { cat "$SCRATCH/cpack.log"; fail "cpack"; }
[ -f "$SCRATCH/dist/$name.zip" ] || fail "no $name.zip in: $(ls "$SCRATCH/dist")"

mkdir "$SCRATCH/unpacked"
(cd "$SCRATCH/unpacked" && cmake -E tar xf "$SCRATCH/dist/$name.zip") || fail "unzip"
[ "$(ls "$SCRATCH/unpacked")" = "$name" ] || fail "top directory: $(ls "$SCRATCH/unpacked")"

cmake --install "$BUILD" --prefix "$SCRATCH/installed" >/dev/null || fail "cmake --install"
(cd "$SCRATCH/installed" && find . -type f | sort) >"$SCRATCH/installed.list"
(cd "$SCRATCH/unpacked/$name" && find . -type f | sort) >"$SCRATCH/archive.list"
diff "$SCRATCH/installed.list" "$SCRATCH/archive.list" || fail "archive and install differ"
while read -r f; do
  cmp -s "$SCRATCH/installed/$f" "$SCRATCH/unpacked/$name/$f" || fail "differs: $f"
done <"$SCRATCH/installed.list"

# Windows XP lacks GetTickCount64, which the C++ runtime's thread library
# imports: a program importing it would not even load there (tools/xp).
for f in bin/QELVM32.dll bin/qelvm.exe; do
  ! "$OBJDUMP" -p "$SCRATCH/unpacked/$name/$f" | grep -q GetTickCount64 ||
    fail "$f imports GetTickCount64, which Windows XP lacks"
done
echo "archive test passed: $name.zip, $(wc -l <"$SCRATCH/archive.list") files"
