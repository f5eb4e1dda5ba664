# Sourced by the shell-driven tests and the tour.  Needs BUILD (the win32 build
# directory).  Gives:
#   scratch_make NAME   makes $SCRATCH, a fresh directory of its own under
#                       the Wine temporary directory, removed at exit;
#                       $SCRATCH_WIN is its Windows form.
#   wine_run ARGS...    runs a Windows program under the build's prefix.
#   win_path PATH       the Windows form of a path of this machine.
#   fail MESSAGE        reports and exits 1.
wine_run() { "$BUILD/wine-run.sh" "$@"; }

# The Windows form of a path of this machine.
win_path() { wine_run winepath -w "$1" </dev/null 2>/dev/null | tr -d '\r\n'; }

fail() { echo "FAIL: $*" >&2; exit 1; }

scratch_make() {
  temp_win=$(wine_run cmd /c echo %TEMP% </dev/null | tr -d '\r\n')
  temp_unix=$(wine_run winepath -u "$temp_win" </dev/null 2>/dev/null | tr -d '\r\n')
  [ -d "$temp_unix" ] || fail "no Wine temporary directory ($temp_win)"
  SCRATCH="${temp_unix%/}/qelvm-$1-$$"
  SCRATCH_WIN="${temp_win%\\}\\qelvm-$1-$$"
  rm -rf "$SCRATCH"
  mkdir -p "$SCRATCH"
  trap 'rm -rf "$SCRATCH"' EXIT
}
