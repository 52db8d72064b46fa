#!/bin/sh
# Benchmark of goalgen on a synthetic unit: 1,000 functions with 50,000 coverage items. Prints the
# wall time of goalgen beside that of `gcc -fsyntax-only` on the instrumented C file of the unit
# and on the goal C file goalgen writes (the file the user's build compiles), in one run, the
# ratio of goalgen to the first, and goalgen's peak memory (from /usr/bin/time -v, installed here
# when it is missing).
#
#   bench/goalgen/run_bench.sh [build folder] [work folder]
#
# The build folder (default build-goalgen-bench) is configured as Release and only goalgen is
# built; GOALGEN names another program to time. The work folder (default a new one under /tmp) is
# removed at the end unless KEEP=1. FUNCTIONS and ITEMS change the size. REFERENCE names another
# goalgen (an earlier build) that is timed on the same unit as well, and whose three outputs must
# be byte for byte those of GOALGEN.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-goalgen-bench}
work=${2:-$(mktemp -d /tmp/goalgen_bench_XXXXXX)}
mkdir -p "$work"
functions=${FUNCTIONS:-1000}
items=${ITEMS:-50000}

if [ -z "${GOALGEN:-}" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGOALCOV_TESTS=OFF >/dev/null
    cmake --build "$build" -j3 --target goalgen >/dev/null
    GOALGEN=$build/bin/goalgen
fi
if [ ! -x /usr/bin/time ]; then
    apt-get install -y time >/dev/null || { apt-get update >/dev/null && apt-get install -y time >/dev/null; }
fi
g++ -O2 -std=c++17 -I"$root/common" -o "$work/make_unit" "$here/make_unit.cpp"

echo "== generating $functions functions, $items items in $work"
"$work/make_unit" "$work" "$functions" "$items"

# Wall seconds of a command, output discarded; a failing command ends the benchmark.
seconds() {
    start=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/last.err" || { cat "$work/last.err"; exit 1; }
    end=$(date +%s.%N)
    awk "BEGIN { printf \"%.3f\", $end - $start }"
}

# Peak resident memory in KiB of a command, output discarded.
peak_kib() {
    /usr/bin/time -v -o "$work/last.time" "$@" >/dev/null 2>"$work/last.err" || { cat "$work/last.err"; exit 1; }
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/last.time"
}

cd "$work"
cat AnnoInfo.xml ModelAnalysis.xml AnnotatedCode.c >/dev/null  # warm the page cache
gcc_seconds=$(seconds gcc -fsyntax-only AnnotatedCode.c)
echo "== gcc -fsyntax-only AnnotatedCode.c: $gcc_seconds s ($(wc -c <AnnotatedCode.c) bytes)"
goalgen_seconds=$(seconds "$GOALGEN" AnnoInfo.xml ModelAnalysis.xml AnnotatedCode.c 1 eval_unit dump_goal \
     coverage.txt GDInfo.txt AnaDBDesc.xml unit.c)
echo "== goalgen: $goalgen_seconds s" \
     "(annotation $(wc -c <AnnoInfo.xml) bytes, databank $(wc -c <AnaDBDesc.xml) bytes, next goal $(cat GDInfo.txt))"
echo "== goalgen / gcc -fsyntax-only AnnotatedCode.c: $(awk "BEGIN { printf \"%.2f\", $goalgen_seconds / $gcc_seconds }")"
echo "== goalgen peak memory: $(peak_kib "$GOALGEN" AnnoInfo.xml ModelAnalysis.xml AnnotatedCode.c 1 eval_unit \
     dump_goal coverage.txt GDInfo.txt AnaDBDesc.xml unit.c) KiB"
echo "== gcc -fsyntax-only unit.c: $(seconds gcc -fsyntax-only unit.c) s ($(wc -c <unit.c) bytes)"
if [ -n "${REFERENCE:-}" ]; then
    mkdir -p reference
    echo "== reference goalgen: $(seconds "$REFERENCE" AnnoInfo.xml ModelAnalysis.xml AnnotatedCode.c 1 eval_unit \
         dump_goal coverage.txt reference/GDInfo.txt reference/AnaDBDesc.xml reference/unit.c) s," \
         "peak memory $(peak_kib "$REFERENCE" AnnoInfo.xml ModelAnalysis.xml AnnotatedCode.c 1 eval_unit \
         dump_goal coverage.txt reference/GDInfo.txt reference/AnaDBDesc.xml reference/unit.c) KiB"
    for output in GDInfo.txt AnaDBDesc.xml unit.c; do
        cmp -s "$output" "reference/$output" || { echo "== $output differs from the reference's"; exit 1; }
    done
    echo "== outputs identical to the reference's"
fi
cd /
[ "${KEEP:-0}" = 1 ] || rm -rf "$work"
