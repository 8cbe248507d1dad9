# CI's Windows stage: both Windows presets built with warnings as errors
# and tested under Wine in one session, one prefix and one wineserver for
# the whole stage. Needs the default build first (the reference).
set -euo pipefail
cd "$(dirname "$0")/../.."
export WINEPREFIX=${WINEPREFIX:-/tmp/pointlists-wine} WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml=;winedbg.exe=d'
export POINTLISTS_WINE_SESSION_KEPT=1
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd.exe /c exit </dev/null >/dev/null 2>&1
for preset in windows-i686 windows-x86-64; do
  cmake --preset "$preset" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
  cmake --workflow --preset "$preset"
done
