#!/bin/sh
# Installs everything the build, the tests and the demo need on a Debian 12
# machine.  Idempotent: when every package is present it only checks.
# Run as root or as a user with sudo.
set -eu

# Packages, one per line; the i386 ones need the i386 architecture.  The
# last three give the LZW benchmark its real files (scripts/bench.sh):
# English text, photographs and their JPEG decoder.
PACKAGES="
g++-mingw-w64-i686-posix
wine
wine32:i386
cmake
ninja-build
googletest
g++
python3
util-linux
llvm
clang
clang-format-14
lld
libtiff-dev
libclang-rt-14-dev
gcc-multilib
g++-multilib
libtiff-dev:i386
tmux
binutils
git
pkgconf
vim-runtime
lomiri-wallpapers-16.04
libjpeg-turbo-progs
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

echo "setup: installing$missing" >&2
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >&2
