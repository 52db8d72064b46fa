#!/bin/sh
# The numeric library's long run: every generated differential test of tests/support/numeric
# with GOALCOV_NUM_CASES cases per loop (default 1000000; the tiny-format operation test takes
# at least 4194304, every pair of both formats), timed per test from its XML result; then the
# library's time per operation next to GMP's and MPFR's for the same operations.
# Usage: run_bench.sh [build folder] [cases] [operations per round] [rounds]
# (build folder default: build, with goalcov_support and the numeric tests built)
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
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Runs one test program's generated loops with the given case count and prints, per test, the
# cases it ran (its "cases" property), the seconds and the cases per second.
run_tests() {
  GOALCOV_NUM_CASES=$2 "$build/tests/support_numeric_test_$1" --gtest_filter="$3" \
    --gtest_output="xml:$out/$1.xml" >"$out/$1.log" 2>&1 || { cat "$out/$1.log"; exit 1; }
  awk '
    /<testcase / { match($0, / name="[^"]*"/); name = substr($0, RSTART + 7, RLENGTH - 8);
      match($0, / time="[^"]*"/); time = substr($0, RSTART + 7, RLENGTH - 8);
      match($0, / classname="[^"]*"/); suite = substr($0, RSTART + 12, RLENGTH - 13); n = "" }
    /<property name="cases"/ { match($0, /value="[^"]*"/); n = substr($0, RSTART + 7, RLENGTH - 8) }
    /<\/testcase>/ && n != "" { printf "  %-70s %8d cases %7.1f s %9.0f cases/s\n",
      suite "." name, n, time, n / (time > 0 ? time : 0.001) }' "$out/$1.xml"
}

tiny=$cases
[ "$tiny" -lt 4194304 ] && tiny=4194304
echo "== differential tests (a case: one operand set, every operation and rounding mode)"
run_tests num_integer "$cases" '*Vs*'
run_tests num_float "$tiny" '*OperationsInEveryMode*'
run_tests num_float "$cases" '*IntegersAndDecimalPairs*'
run_tests num_float_ops "$cases" '*Vs*:-*NamedEntries*'
run_tests num_float_text "$cases" '*Vs*'

echo "== time per operation: library vs GMP / MPFR"
g++ -std=c++17 -O2 -I"$root/support/numeric" "$here/bench_numeric.cpp" "$lib" -lmpfr -lgmp \
  -o "$out/bench_numeric"
"$out/bench_numeric" "$ops" "$rounds"
