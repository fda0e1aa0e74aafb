# Sourced by the Windows test scripts: Wine quiet, with a prefix of its own
# under the build directory (made once), and no desktop integration.
WINE=$(command -v wine64 || true)
[ -n "$WINE" ] || WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine)
export WINE
export WINEDEBUG=-all
export WINEPREFIX="$build/wine"
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix (once)"
  timeout 300 "$WINE" wineboot -i >/dev/null 2>&1 || true
fi
