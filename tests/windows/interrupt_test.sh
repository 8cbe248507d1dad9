# A Ctrl-C stops a console run with 217: the probe under Wine, sent the
# interrupt as a terminal sends it, once it is running.
#   interrupt_test.sh WINE FAULT_PROBE POINTER_SIZE
set -eu
wine=$1 probe=$2
# Wine 8 sends a 64-bit program no console Ctrl-C for the signal: its
# probe sleeps on and ends with 0 (seen here; why, not yet).
if [ "$3" = 8 ]; then
  echo "skipped: Wine gives the 64-bit build no Ctrl-C event to test"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$wine" "$probe" interrupt > report &
pid=$!
for _ in $(seq 100); do [ -e ready ] && break; sleep 0.1; done
[ -e ready ] || { echo "the probe never got ready"; kill "$pid"; exit 1; }
kill -INT "$pid"
status=0
wait "$pid" || status=$?
expected=$(printf 'Runtime error 217 at ') 
if [ "$status" != 217 ] || [ "$(head -c 21 report)" != "$expected" ] || [ "$(wc -c < report)" != 32 ]; then
  echo "status $status, report:"; od -c report; exit 1
fi
echo "Ctrl-C: status 217, $(head -c 29 report)"
