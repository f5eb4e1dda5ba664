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

#   qelvm_cancel [--break] ARGS...
#                       runs qelvm.exe ARGS on a console of its own and
#                       presses Ctrl+C (or Ctrl+Break) once its temporary
#                       file (qel*.tmp) exists; sets RC, and OUT (stdout and
#                       stderr together).  RC 249: the platform sent no
#                       event (Wine 8 has no CTRL_BREAK_EVENT).
#   expect_no_temp      no temporary file of the tool is left here
qelvm_cancel() {
  brk=""
  if [ "$1" = --break ]; then brk=--break; shift; fi
  RC=0
  wine_run "$BUILD/bin/tool_ctrlc.exe" $brk 'qel*.tmp' "$QELVM_EXE" "$@" \
    >"$SCRATCH/.out" </dev/null 2>&1 || RC=$?
  OUT=$(tr -d '\r' <"$SCRATCH/.out")
  ERR=$OUT
  LAST="qelvm $* with ${brk:-Ctrl+C}"
}

expect_no_temp() {
  left=$(ls | grep -i '^qel.*\.tmp$' || true)
  [ -z "$left" ] || fail "$LAST left $left"
}
