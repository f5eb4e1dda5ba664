#!/bin/sh
# archive-test.sh BUILD SOURCE VERSION: makes the release archive with cpack
# and checks that it is QELVM32-<version>-win32.zip holding exactly the
# installed tree, byte for byte, under one top directory.
set -eu
BUILD=$1 SOURCE=$2 VERSION=$3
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
echo "archive test passed: $name.zip, $(wc -l <"$SCRATCH/archive.list") files"
