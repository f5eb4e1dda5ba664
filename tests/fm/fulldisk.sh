#!/bin/sh
# fulldisk.sh setup|cleanup BUILD_DIR [LETTER]: a small tmpfs (256 KiB) as
# drive LETTER (q: by default) of the build's Wine prefix: q: for the
# disk-full test, v: as a second volume for the tests of moves between
# volumes.  Where mounting is not permitted, setup says so and leaves no
# drive, and the tests skip themselves.
set -u
build=$2
letter=${3:-q}
mnt="$build/fulldisk"
[ "$letter" = q ] || mnt="$build/fulldisk-$letter"
link="$build/wineprefix/dosdevices/$letter:"
case "$1" in
  setup)
    mkdir -p "$mnt" "$build/wineprefix/dosdevices"
    mountpoint -q "$mnt" || mount -t tmpfs -o size=256k "qelvm-fulldisk-$letter" "$mnt" 2>/dev/null || {
      echo "fulldisk: cannot mount a tmpfs here; the tests on drive $letter: will skip"
      exit 0
    }
    rm -rf "$mnt"/*
    ln -sfn "$mnt" "$link"
    ;;
  cleanup)
    rm -f "$link"
    mountpoint -q "$mnt" && umount "$mnt"
    rmdir "$mnt" 2>/dev/null
    exit 0
    ;;
esac
