#!/bin/sh
# The numeric library's long run: every differential test of tests/support/numeric with
# GOALCOV_NUM_CASES cases per generated loop (default 1000000), timed per test, then the
# library's time per operation next to GMP's and MPFR's for the same operations.
# Usage: run_bench.sh [build folder] [cases] [operations per round] [rounds]
# (build folder default: build, with the numeric tests and goalcov_support built)
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build"}
cases=${2:-1000000}
ops=${3:-200000}
rounds=${4:-5}
lib="$build/support/libgoalcov_support.a"
for f in "$lib" "$build/tests/support_numeric_test_num_integer"; do
  if [ ! -f "$f" ]; then
    echo "missing $f: build goalcov_support and the numeric tests first" >&2
    exit 1
  fi
done

echo "== differential tests, $cases cases per loop (a case is one operand set, all operations and modes)"
filter='*Vs*:*TinyFormat*:-*NamedEntries*:*SingleValues*'
log=$(mktemp)
for t in num_integer num_float num_float_ops num_float_text; do
  GOALCOV_NUM_CASES=$cases "$build/tests/support_numeric_test_$t" --gtest_filter="$filter" >"$log" 2>&1 \
    || { cat "$log"; echo "FAILED: $t" >&2; exit 1; }
  awk -v cases="$cases" '
    /^\[       OK \]/ { name = $4; ms = substr($5, 2); if (ms == 0) ms = 1;
      printf "  %-66s %8.1f s %10.0f cases/s\n", name, ms / 1000, cases * 1000 / ms }' "$log"
done
rm -f "$log"

echo "== time per operation: library vs GMP / MPFR"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++17 -O2 -I"$root/support/numeric" "$here/bench_numeric.cpp" "$lib" -lmpfr -lgmp \
  -o "$out/bench_numeric"
"$out/bench_numeric" "$ops" "$rounds"
