#!/bin/sh
# identity-test.sh BUILD SOURCE: the build identity (cmake/identity.cmake)
# of a tree without git ("unknown"), of a clean and of a modified commit,
# and one a packager gives; then that the DLL and the tool of this build
# carry the identity its build made.
set -eu
BUILD=$1 SOURCE=$2
. "$SOURCE/scripts/wine-scratch.sh"
scratch_make identity

identity() { # identity TREE [GIVEN]: runs the script, prints identity.txt
  rm -rf "$SCRATCH/out"
  cmake -DSOURCE="$1" -DOUT="$SCRATCH/out" -DIDENTITY="${2:-}" \
        -P "$SOURCE/cmake/identity.cmake" || fail "identity.cmake on $1"
  grep -q "^#define QELVM_BUILD_IDENTITY \"$(cat "$SCRATCH/out/identity.txt")\"$" \
    "$SCRATCH/out/qelvm_identity.h" || fail "the header and identity.txt differ"
  cat "$SCRATCH/out/identity.txt"
}

mkdir "$SCRATCH/plain"
# A tree that is no checkout of its own (here one inside this checkout).
[ "$(identity "$SCRATCH/plain")" = unknown ] || fail "a tree without git is not 'unknown'"

tree=$SCRATCH/repo
git init -q "$tree"
echo one >"$tree/file.txt"
git -C "$tree" add file.txt
git -C "$tree" -c user.name=t -c user.email=t@t commit -q -m one
rev=$(git -C "$tree" rev-parse HEAD | cut -c1-12)
[ "$(identity "$tree")" = "$rev" ] || fail "clean tree: $(identity "$tree"), expected $rev"
grep -q '^#define QELVM_BUILD_MODIFIED 0$' "$SCRATCH/out/qelvm_identity.h" || fail "clean: modified"
echo untracked >"$tree/new.txt"
[ "$(identity "$tree")" = "$rev" ] || fail "an untracked file made the tree modified"
echo two >"$tree/file.txt"
[ "$(identity "$tree")" = "$rev-modified" ] || fail "modified tree: $(identity "$tree")"
grep -q '^#define QELVM_BUILD_MODIFIED 1$' "$SCRATCH/out/qelvm_identity.h" || fail "not modified"
[ "$(identity "$tree" "distro 2.7-1")" = "distro 2.7-1" ] || fail "a given identity was not kept"

# This build: the DLL's version resource and the tool say what its build
# made (qelvm --version reads the DLL's resource).
want=$(cat "$BUILD/generated/identity.txt")
out=$(wine_run "$BUILD/bin/qelvm.exe" --version </dev/null | tr -d '\r')
case $out in
  *"qelvm 2.7.65535, build $want"*"file version 2.7.65535.0, build $want"*) ;;
  *) fail "qelvm --version does not carry the build $want: $out" ;;
esac
# The tool's own version resource carries it too, with the licence.
strings=$(i686-w64-mingw32-strings -el "$BUILD/bin/qelvm.exe")
for s in "BuildIdentity" "$want" "Copyright (c) 2026-2027 the QELVM32 authors. MIT License."; do
  printf '%s\n' "$strings" | grep -qxF "$s" || fail "qelvm.exe's version resource lacks '$s'"
done
strings=$(i686-w64-mingw32-strings -el "$BUILD/bin/QELVM32.dll")
for s in "BuildIdentity" "$want" "LegalCopyright"; do
  printf '%s\n' "$strings" | grep -qxF "$s" || fail "QELVM32.dll's version resource lacks '$s'"
done
echo "identity test passed: this build is $want"
