#!/bin/sh
# msvc-implib-test.sh BUILD SOURCE: checks the two import libraries against
# the .def (every export has its decorated import symbol), then builds a
# host the way the Microsoft toolchain does (clang in MSVC mode, lld-link,
# lib/QELVM32.lib) and runs it under Wine; the host imports plain names.
set -eu
BUILD=$1 SOURCE=$2
. "$SOURCE/scripts/wine-scratch.sh"
scratch_make msvc
def=$SOURCE/src/frame/QELVM32.def

# Import symbols each library must define: __imp__Name@N for stdcall,
# __imp__Name for the cdecl ones.
sed -n 's/^  *\([A-Za-z_][A-Za-z0-9_@]*\)  *@[0-9][0-9]*.*/__imp__\1/p' "$def" | sort >"$SCRATCH/want"
[ -s "$SCRATCH/want" ] || fail "no exports read from $def"
for lib in "$BUILD/lib/QELVM32.lib" "$BUILD/lib/libQELVM32.dll.a"; do
  llvm-nm "$lib" 2>/dev/null | awk '$NF ~ /^__imp__/ {print $NF}' | sort -u >"$SCRATCH/have"
  missing=$(comm -23 "$SCRATCH/want" "$SCRATCH/have")
  [ -z "$missing" ] || fail "$(basename "$lib") lacks: $missing"
  extra=$(comm -13 "$SCRATCH/want" "$SCRATCH/have")
  [ -z "$extra" ] || fail "$(basename "$lib") has more: $extra"
done

clang --target=i686-pc-windows-msvc -O1 -ffreestanding -fno-builtin \
      -I"$SOURCE/include" -c "$SOURCE/tests/package/msvc_host.c" \
      -o "$SCRATCH/host.obj" || fail "clang (MSVC mode)"
lld-link /nologo /subsystem:console /entry:hostMain /nodefaultlib \
         /out:"$SCRATCH/host.exe" "$SCRATCH/host.obj" "$BUILD/lib/QELVM32.lib" ||
  fail "lld-link with QELVM32.lib"

# What the host asks the loader for: plain names, no decoration.
imports=$(llvm-readobj --coff-imports "$SCRATCH/host.exe" | sed -n 's/^ *Symbol: \(.*\) (.*)$/\1/p')
for n in $imports; do
  case $n in *@*|_*) fail "decorated import name: $n" ;; esac
done
[ -n "$imports" ] || fail "no imports read from host.exe"

cp "$BUILD/bin/QELVM32.dll" "$SCRATCH/"
rc=0; wine_run "$SCRATCH/host.exe" </dev/null || rc=$?
[ "$rc" = 0 ] || fail "host built with QELVM32.lib: check $rc failed"
echo "msvc import library test passed: imports $(echo $imports)"
