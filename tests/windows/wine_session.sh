# One Wine session for a test run: the prefix made once (its first start
# takes seconds), and one wineserver kept up until the stop, so that each
# program start after it takes milliseconds.
#   wine_session.sh start|stop WINESERVER
set -eu
wineserver=$2
case $1 in
start)
  mkdir -p "$WINEPREFIX"
  # Nothing of the session may hold the test's output open: ctest would
  # wait for it.
  exec </dev/null >/dev/null 2>&1
  "$wineserver" -p || true  # one already up serves as well
  # The session's own services start with its first program: here, and
  # so with this script's descriptors, not with a test's.
  wine cmd.exe /c exit
  ;;
stop)
  "$wineserver" -k || true
  ;;
esac
