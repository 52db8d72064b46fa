#!/bin/sh
# Times annotool -codecov on each unit of the shipped example (examples/tank) against the plain
# "gcc -O1 -c" of the same unit, measured in the same round just before annotool runs on it.
# Every round starts from a fresh base folder, so its first unit probes the compiler and the later
# ones find the probe's results of the first. Per round it prints the ratio of each unit; at the
# end min and median over the rounds of:
#   first unit:  the first unit of a fresh base folder alone
#   build:       the median over all units of one build (what a user's build sees per unit)
#   whole example: the sum of annotool's times over the units of one build ÷ the sum of gcc's
#
# Usage: run_example_ratio.sh [program folder] [rounds]
#   program folder: annotool with its sibling tools and goalgen (default: build/bin)
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
BIN=${1:-"$REPO/build/bin"}
ROUNDS=${2:-3}
BIN=$(cd "$BIN" && pwd)
UNITS="filter monitor control"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/goalcov-ratio-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

now() { date +%s%N; }
# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

FIRSTS="$WORK/firsts"
BUILDS="$WORK/builds"
WHOLES="$WORK/wholes"
: > "$FIRSTS"
: > "$BUILDS"
: > "$WHOLES"
# The machine's load decides much of the spread: print it with the results.
loadavg() { cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown; }
echo "load average at start: $(loadavg)"
round=1
while [ "$round" -le "$ROUNDS" ]; do
    base="$WORK/round$round"
    mkdir -p "$base"
    cp -R "$REPO/examples/tank/." "$base/"
    ratios="$WORK/ratios$round"
    : > "$ratios"
    line="round $round:"
    anno_sum=0
    gcc_sum=0
    for unit in $UNITS; do
        source="$base/src/$unit.c"
        # gcc's time: the median of three runs on the unannotated unit.
        : > "$WORK/gcc"
        for _ in 1 2 3; do
            start=$(now)
            (cd "$base" && gcc -O1 -I"$base/src" -c "$source" -o "$WORK/unit.o")
            echo $(( $(now) - start )) >> "$WORK/gcc"
        done
        gcc_ns=$(median < "$WORK/gcc")
        start=$(now)
        if ! (cd "$base" && "$BIN/annotool" "$base" -codecov gcc -O1 -I"$base/src" -c "$source") \
            > "$WORK/annotool.log" 2>&1; then
            echo "annotool failed on $source:" >&2
            cat "$WORK/annotool.log" >&2
            exit 1
        fi
        anno_ns=$(( $(now) - start ))
        anno_sum=$(( anno_sum + anno_ns ))
        gcc_sum=$(( gcc_sum + gcc_ns ))
        ratio=$(awk -v a="$anno_ns" -v g="$gcc_ns" 'BEGIN { printf "%.2f", a / g }')
        echo "$ratio" >> "$ratios"
        line="$line $unit $(awk -v a="$anno_ns" 'BEGIN { printf "%.0f", a / 1e6 }')ms/$(awk -v g="$gcc_ns" 'BEGIN { printf "%.0f", g / 1e6 }')ms=${ratio}x"
    done
    head -n 1 "$ratios" >> "$FIRSTS"
    build=$(median < "$ratios")
    echo "$build" >> "$BUILDS"
    whole=$(awk -v a="$anno_sum" -v g="$gcc_sum" 'BEGIN { printf "%.2f", a / g }')
    echo "$whole" >> "$WHOLES"
    echo "$line  build median ${build}x  whole ${whole}x"
    round=$((round + 1))
done

summary() {
    printf '%-15s min %sx  median %sx\n' "$1" "$(sort -g "$2" | head -n 1)" "$(median < "$2")"
}
echo "annotool -codecov / gcc -O1 -c per unit, $ROUNDS rounds (load average at end: $(loadavg)):"
summary "first unit:" "$FIRSTS"
summary "build:" "$BUILDS"
summary "whole example:" "$WHOLES"
