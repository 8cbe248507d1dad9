#!/usr/bin/env bash
# tarvelw's error report for real: a box named "Error" on a private X
# server, which keeps the process alive until Return dismisses it; and the
# same for a fault inside malloc, whose report comes from a fresh start;
# and that a Ctrl-C while the box is up leaves the report as it was.
# Usage: message_box_test.sh TARVELW WINDOWED_FAULT_PROBE [EMULATOR...];
# the emulator's words, if any, go in front of each program. Exit 77
# (skipped) without Xvfb, or with NO_BOX_REASON set (a build whose SDL2 is
# not installed).
set -u
program=$(realpath "$1")
probe=$(realpath "$2")
shift 2
emulator=("$@")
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

# The server takes the first free display itself and names it, so that
# runs side by side never share one. Without -noreset it resets whenever
# its last client leaves, and a client connecting just then is refused.
Xvfb -displayfd 3 -nolisten tcp -noreset 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
server=$!
display=""
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && display=":$(head -n 1 "$scratch/display")" && break
  sleep 0.05
done
[ -n "$display" ] || skip "Xvfb named no display: $(cat "$scratch/xvfb.log")"
for _ in $(seq 100); do
  xdpyinfo -display "$display" >/dev/null 2>&1 && break
  sleep 0.05
done
xdpyinfo -display "$display" >/dev/null 2>&1 || skip "Xvfb could not be started"

# box_window_of PID: prints the id of the window named Error once one is
# shown, within 10 s; fails when none is, or when PID ends first.
box_window_of() {
  local window
  for _ in $(seq 200); do
    window=$(xwininfo -display "$display" -name Error 2>/dev/null | awk '/Window id:/ {print $4}')
    [ -n "$window" ] && { echo "$window"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# ends_within_10s PID: whether the process is gone within 10 s.
ends_within_10s() {
  for _ in $(seq 200); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.05
  done
  ! kill -0 "$1" 2>/dev/null
}

# shows_box_until_return STATUS COMMAND...: runs the command in a fresh
# directory and checks that a box appears, stays until Return, and that
# the command then exits with STATUS having written nothing to stdout.
shows_box_until_return() {
  local expected=$1 work
  shift
  work=$(mktemp -d "$scratch/work.XXXX")
  (cd "$work" && echo "1 2" > input2.txt &&  # the windowed build must not read it
    DISPLAY=$display exec "$@" >"$scratch/stdout" 2>"$scratch/stderr") &
  local pid=$! window
  window=$(box_window_of "$pid") ||
    fail "$*: no window named Error appeared; stderr: $(cat "$scratch/stderr")"
  sleep 0.2
  kill -0 "$pid" 2>/dev/null || fail "$*: the program ended before the box was dismissed"
  [ -s "$scratch/stdout" ] && fail "$*: standard output is not empty"

  DISPLAY=$display xdotool windowfocus --sync "$window" key Return
  if ! ends_within_10s "$pid"; then
    kill "$pid"
    fail "$*: the program did not end after Return"
  fi
  wait "$pid"
  local status=$?
  [ "$status" -eq "$expected" ] || fail "$*: exit status $status, expected $expected"
  [ -e "$work/output.txt" ] && fail "$*: output.txt was created"
  [ -s "$scratch/stdout" ] && fail "$*: standard output is not empty"
  echo "$*: box shown, dismissed, exit status $status"
}

# interrupted_box_keeps_report STATUS WHOM COMMAND...: runs the command in
# a fresh directory and a process group of its own, and once its box is
# up sends SIGINT to WHOM: the program alone, or its group, as Ctrl-C in a
# terminal does. The run must end with STATUS and the line on standard
# error that it gives without a display, once, and take its box along.
interrupted_box_keeps_report() {
  local expected=$1 whom=$2 work
  shift 2
  work=$(mktemp -d "$scratch/work.XXXX")
  (cd "$work" && env -u DISPLAY "$@" >/dev/null 2>"$scratch/expected")
  (cd "$work" && DISPLAY=$display exec setsid "$@" >"$scratch/stdout" 2>"$scratch/stderr") &
  local pid=$! window
  window=$(box_window_of "$pid") ||
    fail "$*: no window named Error appeared; stderr: $(cat "$scratch/stderr")"
  if [ "$whom" = group ]; then kill -INT -- "-$pid"; else kill -INT "$pid"; fi
  if ! ends_within_10s "$pid"; then
    kill -KILL -- "-$pid"
    fail "$*: the program did not end after SIGINT to the $whom"
  fi
  wait "$pid"
  local status=$?
  [ "$status" -eq "$expected" ] || fail "$*: SIGINT to the $whom: exit status $status, expected $expected"
  cmp -s "$scratch/stderr" "$scratch/expected" ||
    fail "$*: SIGINT to the $whom: standard error '$(cat "$scratch/stderr")', expected '$(cat "$scratch/expected")'"
  for _ in $(seq 100); do
    xwininfo -display "$display" -id "$window" >/dev/null 2>&1 || break
    sleep 0.05
  done
  xwininfo -display "$display" -id "$window" >/dev/null 2>&1 &&
    fail "$*: SIGINT to the $whom: the box is still shown"
  echo "$*: SIGINT to the $whom while the box was up: exit status $status, $(cat "$scratch/stderr")"
}

shows_box_until_return 2 "${emulator[@]}" "$program"
for whom in program group; do
  interrupted_box_keeps_report 2 "$whom" "${emulator[@]}" "$program"
  interrupted_box_keeps_report 216 "$whom" "${emulator[@]}" "$probe" null
done
(cd "$scratch" && env -u DISPLAY "${emulator[@]}" "$probe" malloc-null >/dev/null 2>&1)
[ $? -eq 77 ] && skip "the probe has no malloc of its own here"
shows_box_until_return 216 "${emulator[@]}" "$probe" malloc-null
exit 0
