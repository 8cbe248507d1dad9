#!/usr/bin/env bash
# tarvelw's error report for real: a box named "Error" on a private X
# server, which keeps the process alive until Return dismisses it.
# Usage: message_box_test.sh TARVELW [EMULATOR...]; the emulator's words,
# if any, go in front of the program. Exit 77 (skipped) without Xvfb, or
# with NO_BOX_REASON set (a build whose SDL2 is not installed).
set -u
program=$1
shift
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
export LC_ALL=C  # xdotool's name search misses windows under UTF-8

[ -n "${NO_BOX_REASON:-}" ] && skip "$NO_BOX_REASON"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
for tool in xwininfo xdotool xdpyinfo; do
  command -v $tool >/dev/null || fail "$tool is not installed"
done

scratch=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# A free display: no lock file and no socket.
display=""
for n in $(seq 90 190); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || skip "no free display number"
Xvfb "$display" -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  xdpyinfo -display "$display" >/dev/null 2>&1 && break
  sleep 0.05
done
xdpyinfo -display "$display" >/dev/null 2>&1 || skip "Xvfb could not be started"

mkdir "$scratch/work"
cd "$scratch/work" || fail "no work directory"
echo "1 2" > input2.txt  # the windowed build must not read it
DISPLAY=$display "$@" "$program" >"$scratch/stdout" 2>"$scratch/stderr" &
pid=$!

window=""
for _ in $(seq 200); do
  window=$(xwininfo -display "$display" -name Error 2>/dev/null | awk '/Window id:/ {print $4}')
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$window" ] || fail "no window named Error appeared; stderr: $(cat "$scratch/stderr")"
sleep 0.2
kill -0 "$pid" 2>/dev/null || fail "the program ended before the box was dismissed"
[ -s "$scratch/stdout" ] && fail "standard output is not empty"

DISPLAY=$display xdotool windowfocus --sync "$window" key Return
for _ in $(seq 200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  fail "the program did not end after Return"
fi
wait "$pid"
status=$?
[ "$status" -eq 2 ] || fail "exit status $status, expected 2"
[ -e output.txt ] && fail "output.txt was created"
[ -s "$scratch/stdout" ] && fail "standard output is not empty"
echo "box shown, dismissed, exit status 2"
exit 0
