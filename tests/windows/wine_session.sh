# One Wine session for a test run: the prefix made once (its first start
# takes seconds), and one wineserver kept up until the stop, so that each
# program start after it takes milliseconds.
#   wine_session.sh start|stop WINESERVER
#   POINTLISTS_WINE_SESSION_KEPT set: a session the caller keeps (CI's
#   stage); nothing to start or stop.
set -eu
wineserver=$2
[ -n "${POINTLISTS_WINE_SESSION_KEPT:-}" ] && exit 0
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
