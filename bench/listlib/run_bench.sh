#!/bin/sh
# Builds the listlib benchmark with -O2 against an already built support library and runs it.
# Usage: run_bench.sh [build folder] [sizes...]   (build folder default: build; sizes 10000 1000000)
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build"}
[ $# -gt 0 ] && shift
lib="$build/support/libgoalcov_support.a"
if [ ! -f "$lib" ]; then
  echo "no support library at $lib: build the goalcov_support target first" >&2
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++17 -O2 -I"$root/support/listlib" -I"$root/support/util" -I"$root/support/errorlib" \
  "$here/bench_listlib.cpp" "$lib" -lxml2 -o "$out/bench_listlib"
"$out/bench_listlib" "$@"
