#!/bin/sh
# Cross-builds the Windows build of the file utilities with mingw-w64 and runs its tests under
# wine, with reportgen's readers of the coverage dump and the test-case mapping, installing both
# when missing. The XML helpers and the rest of reportgen stay out: Debian has no libxml2 for
# mingw-w64.
# Build folder: build-windows (its wine prefix inside it, made on the first run).
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="$ROOT/build-windows"
JOBS=$(nproc 2>/dev/null || echo 2)
WINE=/usr/lib/wine/wine64

sh "$ROOT/tools/install_packages.sh" --no-recommends g++-mingw-w64-x86-64 wine64 cmake make
[ -d /usr/src/googletest ] || { echo "GoogleTest's sources are missing: install googletest" >&2; exit 1; }

cmake -S tests/fileutil/windows -B "$BUILD" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake"
cmake --build "$BUILD" -j "$JOBS"

# A private prefix, so no earlier wine set-up changes what the tests see.
WINEPREFIX="$BUILD/wine-prefix"
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
status=0
for program in fileutil_windows fileutil_readline_reportgen_windows reportgen_input_readers_windows; do
  echo "== $program.exe under wine"
  "$WINE" "$BUILD/$program.exe" || status=1
done
# The wine server of this prefix lingers otherwise.
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
"$wineserver" -k 2>/dev/null || true
[ "$status" -eq 0 ] && echo "Windows tests passed" || echo "Windows tests FAILED" >&2
exit "$status"
