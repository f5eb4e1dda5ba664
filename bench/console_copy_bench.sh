#!/bin/sh
# console_copy_bench.sh BUILD [MIB] [RUNS]: what the progress display of
# `qelvm copy` costs on a console.  The same copy of a MIB-MiB file of
# random bytes (default 256: long enough that the copy's own spread of a
# few milliseconds does not hide the bar) runs RUNS times (default 21) in a
# terminal (a tmux pane, where Wine gives the tool a console and the bar is
# drawn) and, from the same pane, redirected to a file (a line per tenth),
# interleaved.  It prints the medians of the copy's own time as the tool
# reports it (from before FMCopyEx to after the last line of the display)
# and of the process's time, and the share of the copy that the bar costs:
# the median over the pairs of runs of (console - redirected) / redirected.  Not a test: timings on a shared
# machine are for reading, not for asserting.
set -eu
BUILD=$(cd "$1" && pwd)
MIB=${2:-256}
RUNS=${3:-21}
. "$(dirname "$0")/../scripts/wine-scratch.sh"
command -v tmux >/dev/null || fail "tmux is missing (sh scripts/setup.sh installs it)"
scratch_make console-bench
QELVM="$BUILD/bin/qelvm.exe"
SOCKET="qelvm-bench-$$"
trap 'tmux -L "$SOCKET" kill-server 2>/dev/null || true; rm -rf "$SCRATCH"' EXIT
cd "$SCRATCH"
head -c $((MIB * 1048576)) /dev/urandom >src.bin

# A terminal of 120 columns running a plain shell; each run ends by
# signalling a tmux channel.
tmux -L "$SOCKET" new-session -d -s bench -x 120 -y 40 "sh"
tmux -L "$SOCKET" set-option -t bench remain-on-exit on >/dev/null

# run REDIRECT: runs the copy in the pane, its stdout on the pane's console
# or (REDIRECT ">out.txt") in a file, so that both runs share the pane's
# shell and environment; prints "COPY-SECONDS PROCESS-SECONDS".
run() {
  line="clear; cd '$SCRATCH'; s=\$(date +%s%N);"
  line="$line '$BUILD/wine-run.sh' '$QELVM' copy src.bin dst.bin $1;"
  line="$line echo \$(( \$(date +%s%N) - s )) >process.txt; tmux -L $SOCKET wait-for -S done"
  tmux -L "$SOCKET" send-keys -t bench -l "$line"
  tmux -L "$SOCKET" send-keys -t bench Enter
  tmux -L "$SOCKET" wait-for done
  if [ -n "$1" ]; then
    out=$(tr -d '\r' <out.txt)
  else
    out=$(tmux -L "$SOCKET" capture-pane -p -J -t bench)
  fi
  copy=$(printf '%s\n' "$out" | sed -n 's/^copied .* bytes, \([0-9.]*\) s,.*/\1/p' | tail -1)
  [ -n "$copy" ] || fail "no figures in: $out"
  echo "$copy $(awk '{ printf "%.3f", $1 / 1e9 }' process.txt)"
}

run "" >/dev/null  # warm-up: the file in the page cache, Wine started
: >console.txt; : >redirected.txt
i=0
while [ $i -lt "$RUNS" ]; do
  run "" >>console.txt
  run ">out.txt" >>redirected.txt
  i=$((i + 1))
done
cmp -s src.bin dst.bin || fail "the copy differs from its source"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int(NR / 2) + 1] }'; }
cc=$(cut -d' ' -f1 console.txt | median); cp=$(cut -d' ' -f2 console.txt | median)
rc=$(cut -d' ' -f1 redirected.txt | median); rp=$(cut -d' ' -f2 redirected.txt | median)
echo "qelvm copy of $MIB MiB, medians of $RUNS interleaved runs:"
printf '  %-12s copy %8.3f s   process %8.3f s\n' console "$cc" "$cp" redirected "$rc" "$rp"
# The share from each console run and the redirected run after it: a
# drift of the machine's load then weighs on both sides of every pair.
share=$(paste -d' ' console.txt redirected.txt | awk '{ print ($1 - $3) / $3 * 100 }' | median)
printf '  the bar costs %.1f %% of the copy (median of the %s pairs; target: under 5 %%)\n' \
  "$share" "$RUNS"
