# Sourced by the tests of the host tool, after scripts/wine-scratch.sh.  Gives:
#   qelvm ARGS...       runs qelvm.exe in the current directory; sets RC, and
#                       OUT and ERR (its stdout and stderr, without CRs)
#   expect_rc N         the last run exited N
#   expect_out TEXT     its stdout contains TEXT (expect_err: stderr)
#   expect_same A B     two files hold the same bytes
QELVM_EXE="$BUILD/bin/qelvm.exe"

qelvm() {
  RC=0
  wine_run "$QELVM_EXE" "$@" >"$SCRATCH/.out" 2>"$SCRATCH/.err" </dev/null || RC=$?
  OUT=$(tr -d '\r' <"$SCRATCH/.out")
  ERR=$(tr -d '\r' <"$SCRATCH/.err")
  LAST="qelvm $*"
}

show_last() { printf '%s\n--- exit %s; stdout:\n%s\n--- stderr:\n%s\n' "$LAST" "$RC" "$OUT" "$ERR" >&2; }

expect_rc() { [ "$RC" = "$1" ] || { show_last; fail "$LAST: exit $RC, expected $1"; }; }

expect_out() {
  case $OUT in *"$1"*) ;; *) show_last; fail "$LAST: stdout lacks '$1'" ;; esac
}

expect_err() {
  case $ERR in *"$1"*) ;; *) show_last; fail "$LAST: stderr lacks '$1'" ;; esac
}

expect_same() { cmp -s "$1" "$2" || fail "$1 and $2 differ"; }
