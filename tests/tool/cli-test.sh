#!/bin/sh
# cli-test.sh BUILD SOURCE: the tool's command line: help, version, usage
# errors (exit 2), info, err.
set -eu
BUILD=$1 SOURCE=$2
. "$SOURCE/scripts/wine-scratch.sh"
. "$SOURCE/tests/support/qelvmrun.sh"
scratch_make cli
cd "$SCRATCH"

qelvm;                      expect_rc 2; expect_err "usage: qelvm"
qelvm --help;               expect_rc 0; expect_out "commands:"; expect_out "  err "
expect_out "130 cancelled by Ctrl+C or Ctrl+Break"
qelvm -h;                   expect_rc 0; expect_out "commands:"
qelvm pack -h;              expect_rc 0; expect_out "usage: qelvm pack [--strip N] IN OUT"
expect_out "130 cancelled by"
qelvm stat --help;          expect_rc 0; expect_out "Exit status: 0 success, 1 failure, 2 usage error."
build=$(cat "$BUILD/generated/identity.txt")
qelvm --version;            expect_rc 0; expect_out "qelvm 2.7.65535, build $build"
expect_out "QELVM32.dll revision 2.7.65535 (0x0207FFFF), file version 2.7.65535.0, build $build"
# An unknown option before the command: one line and the pointer to --help,
# as every usage error.
qelvm -V;                   expect_rc 2
[ "$ERR" = "qelvm: unknown option '-V'; 'qelvm --help' lists the options" ] ||
  { show_last; fail "qelvm -V said more than its line"; }
qelvm help err;             expect_rc 0; expect_out "usage: qelvm err CODE..."
qelvm nosuch;               expect_rc 2; expect_err "no command 'nosuch'"
qelvm info extra;           expect_rc 2; expect_err "too many arguments"
qelvm info --bogus;         expect_rc 2; expect_err "unknown option '--bogus'"
qelvm info --help=x;        expect_rc 2; expect_err "--help takes no value"
qelvm info --lang;          expect_rc 2; expect_err "--lang needs a value"
qelvm err;                  expect_rc 2; expect_err "too few arguments"
qelvm err 0x10000;          expect_rc 2; expect_err "not a status word: '0x10000'"
qelvm err 12ab;             expect_rc 2; expect_err "not a status word"
qelvm err --help;           expect_rc 0; expect_out "usage: qelvm err CODE..."

qelvm info;                 expect_rc 0
expect_out "revision   2.7.65535 (0x0207FFFF)"
expect_out "QELVM32.dll"
expect_out "version    2.7.65535.0"
expect_out "build      $build"
expect_out "platform   Windows NT (kind 3)"

# Codes without a text in any language, in every accepted spelling, and
# the holes in the ranges that the library looks up (1..99, 0x4000..0x41FF).
qelvm err 0 100 0x4200 -1 89 97 0x4000 0x4003 0x4021 0x41FF
expect_rc 0
expect_out "0x0000  (no text)"; expect_out "0x0064  (no text)"
expect_out "0x4200  (no text)"; expect_out "0xFFFF  (no text)"
for code in 0x0059 0x0061 0x4000 0x4003 0x4021 0x41FF; do expect_out "$code  (no text)"; done

# Status texts from the language modules beside the tool: English by
# default, German with --lang; a directory without a module is refused.
lang=$(win_path "$BUILD/bin/lang")
qelvm info; expect_out "language   $lang\\en\\"
qelvm err 2 0x4001; expect_rc 0
expect_out "0x0002  The file cannot be found."; expect_out "0x4001  There is not enough memory."
qelvm --lang "$lang\\de" err 2; expect_rc 0; expect_out "0x0002  Die Datei wurde nicht gefunden."
qelvm err --lang="$lang\\de\\" 0x4001; expect_rc 0; expect_out "Es ist nicht genug Speicher frei."
qelvm err --lang nothere 2; expect_rc 1
expect_err "qelvm: language directory nothere: The path cannot be found. (0x0003)"
echo "cli test passed"
