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
  # No debugger on a fault: UnhandledExceptionFilter would start one and
  # wait for it; without one it lets the program's own handler report.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /d 'no-debugger.exe' /f
  wine reg add 'HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /d 'no-debugger.exe' /f
  ;;
stop)
  "$wineserver" -k || true
  ;;
esac
