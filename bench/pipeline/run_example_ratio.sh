#!/bin/sh
# Times annotool -codecov on each unit of the shipped example (examples/tank) against the plain
# "gcc -O1 -c" of the same unit, measured in the same round just before annotool runs on it, on
# the clock and in processor time (user + system, children included: steadier on a busy machine).
# Every round starts from a fresh base folder, so its first unit probes the compiler and the later
# ones find the probe's results of the first. Per round it prints the ratio of each unit; at the
# end min and median over the rounds of:
#   first unit:  the first unit of a fresh base folder alone
#   build:       the median over all units of one build (what a user's build sees per unit)
#   whole example: the sum of annotool's times over the units of one build ÷ the sum of gcc's
# each on the clock and in processor time.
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

# timed FILE COMMAND...: runs COMMAND, and writes its clock and processor nanoseconds to FILE.
g++ -O2 -std=c++17 -o "$WORK/measure" "$REPO/bench/reportgen/measure.cpp"
timed() {
    out=$1
    shift
    "$WORK/measure" run "$@" 2> "$out.time" || { cat "$out.time" >&2; return 1; }
    tail -n 1 "$out.time" | awk '{ printf "%.0f %.0f\n", $2 * 1e9, $10 * 1e9 }' > "$out"
}
# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Per measure (clock, cpu): the first unit's ratios, the build medians and the whole-example
# ratios of the rounds.
for measure in clock cpu; do
    : > "$WORK/firsts.$measure"
    : > "$WORK/builds.$measure"
    : > "$WORK/wholes.$measure"
done
# The machine's load decides much of the spread: print it with the results.
loadavg() { cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown; }
echo "load average at start: $(loadavg)"
round=1
while [ "$round" -le "$ROUNDS" ]; do
    base="$WORK/round$round"
    mkdir -p "$base"
    cp -R "$REPO/examples/tank/." "$base/"
    : > "$WORK/units$round"
    line="round $round:"
    for unit in $UNITS; do
        source="$base/src/$unit.c"
        # gcc's times: the medians of three runs on the unannotated unit.
        : > "$WORK/gcc"
        for _ in 1 2 3; do
            (cd "$base" && timed "$WORK/one" gcc -O1 -I"$base/src" -c "$source" -o "$WORK/unit.o")
            cat "$WORK/one" >> "$WORK/gcc"
        done
        gcc_clock=$(cut -d' ' -f1 "$WORK/gcc" | median)
        gcc_cpu=$(cut -d' ' -f2 "$WORK/gcc" | median)
        if ! (cd "$base" && timed "$WORK/one" "$BIN/annotool" "$base" -codecov gcc -O1 -I"$base/src" -c "$source") \
            > "$WORK/annotool.log" 2>&1; then
            echo "annotool failed on $source:" >&2
            cat "$WORK/annotool.log" >&2
            exit 1
        fi
        read -r anno_clock anno_cpu < "$WORK/one"
        echo "$anno_clock $gcc_clock $anno_cpu $gcc_cpu" >> "$WORK/units$round"
        line="$line $unit $(awk -v a="$anno_cpu" -v g="$gcc_cpu" 'BEGIN { printf "%.0fms/%.0fms=%.2fx", a / 1e6, g / 1e6, a / g }')"
    done
    # Columns of the units file: annotool's and gcc's clock (1, 2) and processor time (3, 4).
    for measure in clock cpu; do
        a=1
        [ "$measure" = cpu ] && a=3
        awk -v a="$a" 'NR == 1 { printf "%.2f\n", $a / $(a + 1) }' "$WORK/units$round" >> "$WORK/firsts.$measure"
        awk -v a="$a" '{ printf "%.2f\n", $a / $(a + 1) }' "$WORK/units$round" | median >> "$WORK/builds.$measure"
        awk -v a="$a" '{ s += $a; g += $(a + 1) } END { printf "%.2f\n", s / g }' "$WORK/units$round" >> "$WORK/wholes.$measure"
    done
    echo "$line (processor time)  whole: clock $(tail -n 1 "$WORK/wholes.clock")x, processors $(tail -n 1 "$WORK/wholes.cpu")x"
    round=$((round + 1))
done

summary() {
    printf '%-15s min %sx  median %sx\n' "$1" "$(sort -g "$2" | head -n 1)" "$(median < "$2")"
}
echo "annotool -codecov / gcc -O1 -c per unit, $ROUNDS rounds (load average at end: $(loadavg)):"
for measure in clock cpu; do
    echo "$measure:"
    summary "  first unit:" "$WORK/firsts.$measure"
    summary "  build:" "$WORK/builds.$measure"
    summary "  whole example:" "$WORK/wholes.$measure"
done
