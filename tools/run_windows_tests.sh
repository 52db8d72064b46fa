#!/bin/sh
# Cross-builds the Windows build (all of the file utilities and all of reportgen, as reportgen.exe)
# with mingw-w64 against a static libxml2 made from Debian's source package (tools/windows_libxml2.sh,
# built once per version and kept outside the checkout), runs its tests under wine, then runs
# reportgen.exe next to the Linux reportgen on the same inputs and compares what they write.
# Installs what is missing. Build folders: build-windows (its wine prefix inside it, made on the
# first run) and build (the Linux programs; configured as tools/run_tests.sh does when missing).
# Every program under wine gets WINDOWS_TEST_TIME_LIMIT seconds (default 300).
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="$ROOT/build-windows"
JOBS=$(nproc 2>/dev/null || echo 2)
WINE=/usr/lib/wine/wine64
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
WINDOWS_TEST_TIME_LIMIT=${WINDOWS_TEST_TIME_LIMIT:-300}
LIMIT=$WINDOWS_TEST_TIME_LIMIT
export WINDOWS_TEST_TIME_LIMIT

sh "$ROOT/tools/install_deps.sh"
sh "$ROOT/tools/install_packages.sh" --no-recommends g++-mingw-w64-x86-64 wine64 dpkg-dev xz-utils
[ -d /usr/src/googletest ] || { echo "GoogleTest's sources are missing: install googletest" >&2; exit 1; }

LIBXML2=$(sh "$ROOT/tools/windows_libxml2.sh" "$TOOLCHAIN")
cmake -S tests/fileutil/windows -B "$BUILD" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DGOALCOV_WINDOWS_LIBXML2="$LIBXML2" >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# The Linux programs the comparison runs: reportgen, and those of the shipped example.
# An existing build keeps its options; configured again, it knows every target of this checkout.
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGOALCOV_WERROR=ON >/dev/null
fi
cmake --build build -j "$JOBS" --target reportgen_windows_comparison annotool goalgen reportgen \
  srcscan srcweave srcmap srchtml

# A private prefix, so no earlier wine set-up changes what the tests see; a UTF-8 locale whatever
# the caller's, so that wine gives the programs the code page 1252 and names outside ASCII.
WINEPREFIX="$BUILD/wine-prefix"
WINEDEBUG=-all
LC_ALL=C.UTF-8
export WINEPREFIX WINEDEBUG LC_ALL
unset LANG LANGUAGE
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
# One server for all runs, started before the run under a file size limit below; it works in the
# prefix, which a fresh build folder does not have yet.
mkdir -p "$WINEPREFIX"
"$wineserver" -p
status=0
for program in fileutil_windows fileutil_readline_reportgen_windows reportgen_input_readers_windows; do
  echo "== $program.exe under wine"
  timeout -k 10 "$LIMIT" "$WINE" "$BUILD/$program.exe" </dev/null ||
    { echo "$program.exe FAILED (status $?)" >&2; status=1; }
done
# A full disk: files may not grow past 64 KiB (128 blocks of 512 bytes), and a write beyond fails
# rather than ending the program.
echo "== fileutil_windows.exe under wine on a full disk"
(trap '' XFSZ; ulimit -f 128; GOALCOV_FILE_SIZE_LIMIT=65536 timeout -k 10 "$LIMIT" "$WINE" \
  "$BUILD/fileutil_windows.exe" --gtest_filter='*FullDisk*' </dev/null) || status=1
echo "== reportgen.exe under wine against the Linux reportgen"
GOALCOV_WINE=$WINE GOALCOV_WINDOWS_REPORTGEN="$BUILD/reportgen.exe" \
  timeout -k 10 $((LIMIT * 4)) build/tests/reportgen_windows_comparison || status=1
"$wineserver" -k 2>/dev/null || true
[ "$status" -eq 0 ] && echo "Windows tests passed" || echo "Windows tests FAILED" >&2
exit "$status"
