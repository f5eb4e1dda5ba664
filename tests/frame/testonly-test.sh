#!/bin/sh
# testonly-test.sh NM DLL: the DLL ships what hosts call.  The functions of
# src/ that only the tests and fuzz targets call (the codec's lists of
# codes) are not defined in it: its link drops what nothing it exports
# reaches (cmake/qelvm.cmake, src/lzw/CMakeLists.txt).
set -eu
NM=$1 DLL=$2
defined=$("$NM" --defined-only -C "$DLL") || { echo "testonly-test: $NM failed on $DLL" >&2; exit 1; }
status=0
for name in qelvm::lzw::maxCodes qelvm::lzw::makeCodes qelvm::lzw::packCodes \
            qelvm::lzw::readCodes qelvm::lzw::unpackCodes; do
  if printf '%s\n' "$defined" | grep -q " $name("; then
    echo "testonly-test: $DLL defines $name, which only the tests call" >&2
    status=1
  fi
done
# The check itself sees the DLL's functions: an export's internal core is there.
printf '%s\n' "$defined" | grep -q " qelvm::lzw::compressStrip(" ||
  { echo "testonly-test: no qelvm::lzw::compressStrip in $DLL: the check reads no symbols" >&2; status=1; }
exit $status
