#!/bin/sh
# consumer-test.sh BUILD SOURCE LANGUAGES: installs the build into a scratch
# prefix, checks the installed tree (a module for each of the shipped
# LANGUAGES, the reference with its ordinal table), then configures and
# builds the consumer project against it with find_package(QELVM32 CONFIG
# REQUIRED): with a toolchain that finds packages only under its root,
# through QELVM32_DIR, and with one that does not, through
# CMAKE_PREFIX_PATH.  The package's qelvm32_deploy() puts the DLL and the
# language modules beside the consumer, which then runs under Wine from
# another directory, nothing copied by hand.  Last, a host built with
# pkg-config's flags.
set -eu
BUILD=$1 SOURCE=$2 LANGUAGES=$3
. "$SOURCE/scripts/wine-scratch.sh"
scratch_make consumer
prefix=$SCRATCH/prefix

cmake --install "$BUILD" --prefix "$prefix" >"$SCRATCH/install.log" ||
  { cat "$SCRATCH/install.log"; fail "cmake --install"; }

for f in bin/QELVM32.dll bin/qelvm.exe include/qelvm32.h \
         lib/libQELVM32.dll.a lib/QELVM32.lib \
         lib/cmake/QELVM32/QELVM32Config.cmake \
         lib/cmake/QELVM32/QELVM32ConfigVersion.cmake \
         doc/api.md doc/host-guide.md; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
for language in $LANGUAGES; do
  [ -f "$prefix/bin/lang/$language/QELVMR32.RSL" ] || fail "not installed: language $language"
done
grep -q '^| 1 | MMGetPointer |' "$prefix/doc/api.md" || fail "the installed reference has no ordinal table"
grep -q '^### `FMOpen` (13)$' "$prefix/doc/api.md" || fail "the installed reference has no contracts"

# The way the host guide gives first: QELVM32_DIR, here with a cross
# toolchain that finds packages only below its own root (as many mingw-w64
# toolchain files do), which would not find CMAKE_PREFIX_PATH's prefix.
cat >"$SCRATCH/rooted.cmake" <<TOOLCHAIN
include("$SOURCE/cmake/mingw-i686.cmake")
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN
cmake -S "$SOURCE/tests/package/consumer" -B "$SCRATCH/rooted" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$SCRATCH/rooted.cmake" \
      -DQELVM32_DIR="$prefix/lib/cmake/QELVM32" >"$SCRATCH/rooted.log" 2>&1 ||
  { cat "$SCRATCH/rooted.log"; fail "consumer configure with QELVM32_DIR"; }
cmake --build "$SCRATCH/rooted" >>"$SCRATCH/rooted.log" 2>&1 ||
  { cat "$SCRATCH/rooted.log"; fail "consumer build with QELVM32_DIR"; }

# The deploy function put the DLL and every language beside the program:
# it runs from elsewhere as it was built.
for f in QELVM32.dll $(for l in $LANGUAGES; do echo lang/$l/QELVMR32.RSL; done); do
  cmp -s "$prefix/bin/$f" "$SCRATCH/rooted/$f" || fail "qelvm32_deploy did not put $f there"
done
mkdir "$SCRATCH/elsewhere"
out=$(cd "$SCRATCH/elsewhere" && wine_run "$SCRATCH/rooted/consumer.exe" en de </dev/null | tr -d '\r') ||
  fail "consumer exited $?: $out"
echo "$out"
case $out in
  *"revision 0x0207FFFF"*"en: 0, \"The file cannot be found.\""*"de: 0, \"Die Datei wurde nicht gefunden.\""*) ;;
  *) fail "unexpected consumer output: $out" ;;
esac
# CMAKE_PREFIX_PATH, with a toolchain that searches it as given.
cmake -S "$SOURCE/tests/package/consumer" -B "$SCRATCH/build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$SOURCE/cmake/mingw-i686.cmake" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$SCRATCH/configure.log" 2>&1 ||
  { cat "$SCRATCH/configure.log"; fail "consumer configure with CMAKE_PREFIX_PATH"; }
cmake --build "$SCRATCH/build" >"$SCRATCH/build.log" 2>&1 ||
  { cat "$SCRATCH/build.log"; fail "consumer build"; }
out=$(wine_run "$SCRATCH/build/consumer.exe" </dev/null | tr -d '\r') || fail "consumer exited $?: $out"
case $out in *"en: 0, "*) ;; *) fail "unexpected consumer output: $out" ;; esac

# A language the release lacks is refused when the host is configured.
mkdir "$SCRATCH/bad"
cat >"$SCRATCH/bad/CMakeLists.txt" <<BAD
cmake_minimum_required(VERSION 3.25)
project(bad C)
find_package(QELVM32 CONFIG REQUIRED)
add_executable(bad "$SOURCE/tests/package/consumer/consumer.c")
target_link_libraries(bad PRIVATE QELVM32::QELVM32)
qelvm32_deploy(bad LANGUAGES xx)
BAD
if cmake -S "$SCRATCH/bad" -B "$SCRATCH/bad/build" -G Ninja \
     -DCMAKE_TOOLCHAIN_FILE="$SOURCE/cmake/mingw-i686.cmake" \
     -DQELVM32_DIR="$prefix/lib/cmake/QELVM32" >"$SCRATCH/bad.log" 2>&1; then
  fail "qelvm32_deploy accepted a language the release lacks"
fi
grep -q "the release has no language xx" "$SCRATCH/bad.log" || { cat "$SCRATCH/bad.log"; fail "bad"; }

# pkg-config: the flags of lib/pkgconfig/qelvm32.pc build a host, wherever
# the release lies (the file is relative to itself).
# (The search path is a list split at colons: the scratch path through
# Wine's "c:" link is given as the directory it names.)
pcdir=$(cd "$prefix/lib/pkgconfig" && pwd -P)
flags=$(PKG_CONFIG_LIBDIR="$pcdir" pkg-config --cflags --libs qelvm32) ||
  fail "pkg-config does not know qelvm32"
[ "$(PKG_CONFIG_LIBDIR="$pcdir" pkg-config --modversion qelvm32)" = 2.7.65535 ] ||
  fail "pkg-config version"
i686-w64-mingw32-gcc -std=c99 "$SOURCE/tests/package/consumer/consumer.c" $flags \
  -o "$SCRATCH/rooted/pkgconfig.exe" || fail "a host with pkg-config's flags does not build: $flags"
wine_run "$SCRATCH/rooted/pkgconfig.exe" </dev/null >/dev/null || fail "the pkg-config host failed"

# A 64-bit host must not pick up the 32-bit package.
cat >"$SCRATCH/probe64.cmake" <<PROBE
set(CMAKE_SIZEOF_VOID_P 8)
find_package(QELVM32 CONFIG QUIET PATHS "$prefix" NO_DEFAULT_PATH)
if(QELVM32_FOUND)
  message(FATAL_ERROR "a 64-bit consumer accepted the 32-bit package")
endif()
PROBE
cmake -P "$SCRATCH/probe64.cmake" || fail "version file accepts 64-bit consumers"
echo "consumer test passed"
