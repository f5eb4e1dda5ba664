#!/bin/sh
# fulldisk.sh setup|cleanup BUILD_DIR: a small tmpfs (256 KiB) as drive Q:
# of the build's Wine prefix, for the disk-full test.  Where mounting is not
# permitted, setup says so and leaves no drive, and the test skips itself.
set -u
build=$2
mnt="$build/fulldisk"
link="$build/wineprefix/dosdevices/q:"
case "$1" in
  setup)
    mkdir -p "$mnt" "$build/wineprefix/dosdevices"
    mountpoint -q "$mnt" || mount -t tmpfs -o size=256k qelvm-fulldisk "$mnt" 2>/dev/null || {
      echo "fulldisk: cannot mount a tmpfs here; the disk-full test will skip"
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
