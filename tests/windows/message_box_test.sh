# tarvelw.exe's real box, under Wine on an X display of its own (Xvfb):
# on a stopping input (no input.txt, error 2) the box is captioned
# "Error" and shows the report; the run is still going while it is up,
# writes nothing, and ends with 2 once a key has dismissed it. A picture
# of the box is kept in OUTPUT_DIR/message_box.bmp.
#
# Wine's desktop takes its display from the session's first window, and
# the test session has none (its boxes fail at once, as they should
# without a display): so the box has a prefix and a session of its own,
# WINEPREFIX with "-box" added, made on its first use.
#   message_box_test.sh WINE TARVELW BOX_READER OUTPUT_DIR
set -u
wine=$1 tarvelw=$2 reader=$3 output=$4
export WINEPREFIX=$WINEPREFIX-box
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool (apt-get install xvfb xdotool x11-utils)"; exit 77; }
done
dir=$(mktemp -d)
xvfb=
cleanup() {
  wineserver -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

display=
for n in $(seq 90 120); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
  Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  [ -e /tmp/.X11-unix/X$n ] && { display=:$n; break; }
  kill "$xvfb" 2>/dev/null; xvfb=
done
[ -n "$display" ] || fail "no Xvfb display could be started"
export DISPLAY=$display LC_ALL=C
mkdir -p "$output" "$WINEPREFIX"
cd "$dir"
wineserver -p </dev/null >/dev/null 2>&1

"$wine" "$tarvelw" > stdout 2> stderr &
run=$!
"$wine" "$reader" "Z:$output/message_box.bmp" > reader.out || { cat reader.out; fail "box_reader: no box"; }
tr -d '\r' < reader.out > texts  # its lines end as Windows ends them
cat texts
grep -qx 'caption: Error' texts || fail "caption is not Error"
grep -Eq '^control [A-Za-z]+: Runtime error   2 at [0-9A-F]{8}$' texts || fail "no report text in the box"
kill -0 "$run" 2>/dev/null || fail "the run ended before the box was dismissed"
window=$(xwininfo -name Error 2>/dev/null | awk '/Window id:/ {print $4}')
[ -n "$window" ] || fail "no X window named Error"
xdotool windowfocus --sync "$window" key Return
status=timeout
for _ in $(seq 100); do
  kill -0 "$run" 2>/dev/null || { wait "$run"; status=$?; break; }
  sleep 0.1
done
[ "$status" = 2 ] || fail "exit status $status after the key, not 2"
[ ! -s stdout ] || fail "wrote to standard output"
[ ! -e output.txt ] || fail "made output.txt"
echo "box dismissed; exit status 2; picture: $output/message_box.bmp"
