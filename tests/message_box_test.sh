#!/usr/bin/env bash
# tarvelw's error report for real: a box named "Error" on a private X
# server, which keeps the process alive until Return dismisses it; and the
# same for a fault inside malloc, whose report comes from a fresh start;
# and that a Ctrl-C while the box is up leaves the report as it was.
# Usage: message_box_test.sh TARVELW WINDOWED_FAULT_PROBE [EMULATOR...];
# the emulator's words, if any, go in front of each program. Exit 77
# (skipped), naming what is missing, without one of: Xvfb (xvfb), xdotool
# (xdotool), xwininfo and xdpyinfo (x11-utils), the X server's fonts
# (xfonts-base), SDL2 (libsdl2-2.0-0); or with NO_BOX_REASON set (a build
# whose SDL2 is not installed). With all of them, a server that does not
# start is a failure. Every wait is for an event, bounded by kWait (the
# server's start by 30 s).
set -u
program=$(realpath "$1")
probe=$(realpath "$2")
shift 2
emulator=("$@")
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
export LC_ALL=C  # xdotool's name search misses windows under UTF-8
readonly kWait=10  # seconds, for any one thing to happen

[ -n "${NO_BOX_REASON:-}" ] && skip "$NO_BOX_REASON"
for tool in Xvfb:xvfb xdotool:xdotool xwininfo:x11-utils xdpyinfo:x11-utils timeout:coreutils tail:coreutils; do
  command -v "${tool%%:*}" >/dev/null || skip "${tool%%:*} is not installed (${tool#*:})"
done
# The server's default font; without it Xvfb refuses to start.
grep -qs '^fixed ' /usr/share/fonts/X11/misc/fonts.alias ||
  skip "the X server's fonts are not installed (xfonts-base)"
# The box library, as the program loads it; a cross build's is looked for
# when it is configured (NO_BOX_REASON).
if [ ${#emulator[@]} -eq 0 ]; then
  sdl_found=""
  for directory in ${LD_LIBRARY_PATH:+${LD_LIBRARY_PATH//:/ }}; do
    [ -e "$directory/libSDL2-2.0.so.0" ] && sdl_found=yes
  done
  [ -n "$sdl_found" ] || /sbin/ldconfig -p 2>/dev/null | grep -q 'libSDL2-2\.0\.so\.0 ' ||
    skip "SDL2 is not installed (libsdl2-2.0-0)"
fi

scratch=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# The server takes the first free display itself and names it once it
# accepts clients, so that runs side by side never share one. Without
# -noreset it resets whenever its last client leaves, and a client
# connecting just then is refused.
mkfifo "$scratch/display"
Xvfb -displayfd 3 -nolisten tcp -noreset 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
server=$!
number=""
read -r -t 30 number <"$scratch/display"
[ -n "$number" ] || fail "Xvfb did not start within 30 s: $(cat "$scratch/xvfb.log")"
display=":$number"
timeout "$kWait" xdpyinfo -display "$display" >/dev/null 2>&1 ||
  fail "Xvfb named $display but does not answer: $(cat "$scratch/xvfb.log")"

# box_window_of PID: prints the id of the window named Error once it is
# mapped, within kWait; fails when none is.
box_window_of() {
  local window
  window=$(DISPLAY=$display timeout "$kWait" xdotool search --sync --onlyvisible --name '^Error$' |
    head -n 1)
  [ -n "$window" ] && echo "$window"
}

# ends_within PID: whether the process (a child of this shell) ends within
# kWait, its exit status in $ended_with; one that does not is killed. This
# shell reaps it as it ends, which is what tail waits for.
ends_within() {
  timeout "$kWait" tail -s 0.05 --pid="$1" -f /dev/null
  local waited=$?
  [ "$waited" -eq 0 ] || kill -KILL "$1" 2>/dev/null
  wait "$1"
  ended_with=$?
  [ "$waited" -eq 0 ]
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
  DISPLAY=$display timeout "$kWait" xdotool windowfocus --sync "$window" ||
    fail "$*: the box could not be focused"
  kill -0 "$pid" 2>/dev/null || fail "$*: the program ended before the box was dismissed"
  [ -s "$scratch/stdout" ] && fail "$*: standard output is not empty"

  DISPLAY=$display timeout "$kWait" xdotool key Return ||
    fail "$*: Return could not be sent"
  ends_within "$pid" || fail "$*: the program did not end after Return"
  [ "$ended_with" -eq "$expected" ] || fail "$*: exit status $ended_with, expected $expected"
  [ -e "$work/output.txt" ] && fail "$*: output.txt was created"
  [ -s "$scratch/stdout" ] && fail "$*: standard output is not empty"
  echo "$*: box shown, dismissed, exit status $ended_with"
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
  (cd "$work" && env -u DISPLAY timeout "$kWait" "$@" >/dev/null 2>"$scratch/expected")
  (cd "$work" && DISPLAY=$display exec setsid "$@" >"$scratch/stdout" 2>"$scratch/stderr") &
  local pid=$! window
  window=$(box_window_of "$pid") ||
    fail "$*: no window named Error appeared; stderr: $(cat "$scratch/stderr")"
  if [ "$whom" = group ]; then kill -INT -- "-$pid"; else kill -INT "$pid"; fi
  ends_within "$pid" || fail "$*: the program did not end after SIGINT to the $whom"
  [ "$ended_with" -eq "$expected" ] ||
    fail "$*: SIGINT to the $whom: exit status $ended_with, expected $expected"
  cmp -s "$scratch/stderr" "$scratch/expected" ||
    fail "$*: SIGINT to the $whom: standard error '$(cat "$scratch/stderr")', expected '$(cat "$scratch/expected")'"
  # The server drops the window once it has seen the connection close;
  # ask until it has, within kWait.
  local deadline=$((SECONDS + kWait))
  while xwininfo -display "$display" -id "$window" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$*: SIGINT to the $whom: the box is still shown"
    sleep 0.05
  done
  echo "$*: SIGINT to the $whom while the box was up: exit status $ended_with, $(cat "$scratch/stderr")"
}

shows_box_until_return 2 "${emulator[@]}" "$program"
for whom in program group; do
  interrupted_box_keeps_report 2 "$whom" "${emulator[@]}" "$program"
  interrupted_box_keeps_report 216 "$whom" "${emulator[@]}" "$probe" null
done
(cd "$scratch" && env -u DISPLAY timeout "$kWait" "${emulator[@]}" "$probe" malloc-null >/dev/null 2>&1)
[ $? -eq 77 ] && skip "the probe has no malloc of its own here"
shows_box_until_return 216 "${emulator[@]}" "$probe" malloc-null
exit 0
