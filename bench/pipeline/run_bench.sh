#!/bin/sh
# Annotates UNITS generated C units of about GOALS goals each, one after the other in one base
# folder, the way the test add-on runs annotool -codecov, and prints the median time of the first
# and of the last ten units and their ratio. The global files grow with every unit; the last units
# should not take more than 1.2 times as long as the first. Then the temp folder is copied over
# itself (new inodes: the summaries beside the global files no longer match them) and one more
# unit is timed.
# Then units are annotated again (their sources put back from S.bak first, the README's road after
# a failure and what a rebuild does with an edited unit), ROUNDS times (default 3) each, in the
# base folder as it was after unit 10 and in the full one: the last unit and a unit in the middle
# (another one each round, so that each stands in the middle of the global files). It prints min
# and median of their processor time and peak memory, of the ratios full ÷ 10 units, and of the
# ratio of the last unit's second annotation to the first annotations of units LAST-9..LAST.
#
# Usage: run_bench.sh [program folder] [units] [goals per unit]
#   program folder: annotool with its sibling tools and goalgen (default: build/bin)
# With KEEP=1 in the environment the base folder is kept and its path printed.
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../../build/bin"}
UNITS=${2:-200}
GOALS=${3:-2000}
ROUNDS=${ROUNDS:-3}
BIN=$(cd "$BIN" && pwd)
# Each generated function gives 6 goals: function entry, body block, decision (2), two branches.
FUNCTIONS=$(( (GOALS + 5) / 6 ))

BASE=$(mktemp -d "${TMPDIR:-/tmp}/goalcov-bench-XXXXXX")
if [ -z "${KEEP:-}" ]; then
    trap 'rm -rf "$BASE"' EXIT
fi
mkdir -p "$BASE/src"

{
    echo '<?xml version="1.0"?>'
    echo '<ODCodeAnnotation>'
    echo '  <Environment name="Linux"/>'
    echo '  <FileList>'
    i=1
    while [ "$i" -le $((UNITS + 1)) ]; do
        echo "    <File relative_path=\"src\" tu_name=\"unit$i.c\" translation_unit=\"yes\" annotate=\"yes\" tu_eval_function=\"unit${i}_eval\" language=\"C\"/>"
        i=$((i + 1))
    done
    echo '  </FileList>'
    echo '</ODCodeAnnotation>'
} > "$BASE/ODCodeAnnotation.xml"

i=1
while [ "$i" -le $((UNITS + 1)) ]; do
    awk -v unit="$i" -v count="$FUNCTIONS" 'BEGIN {
        for (f = 0; f < count; f++) {
            printf "int u%d_f%d(int x)\n{\n    if (x > %d) {\n        x = x + 1;\n    } else {\n        x = x - 1;\n    }\n    return x;\n}\n\n", unit, f, f
        }
    }' > "$BASE/src/unit$i.c"
    i=$((i + 1))
done

g++ -O2 -std=c++17 -o "$BASE/measure" "$HERE/../reportgen/measure.cpp"
# annotate UNIT [BASE]: prints the seconds it took, on the clock and on the processors (annotool and
# the programs it starts: the processor time says more than the clock on a busy machine), and its
# peak memory in KiB.
annotate() {
    folder=${2:-$BASE}
    if ! "$BASE/measure" annotool "$BIN/annotool" "$folder" -codecov gcc -c "$folder/src/unit$1.c" \
        > "$BASE/annotool.log" 2> "$BASE/time.txt"; then
        echo "unit $1 failed:" >&2
        cat "$BASE/annotool.log" "$BASE/time.txt" >&2
        exit 1
    fi
    tail -n 1 "$BASE/time.txt" | awk '{ printf "%.3f %.3f %d", $2, $10, $5 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

TIMES="$BASE/times.txt"
: > "$TIMES"
i=1
while [ "$i" -le "$UNITS" ]; do
    took=$(annotate "$i") || exit 1
    echo "$i $took" >> "$TIMES"
    if [ $((i % 20)) -eq 0 ] || [ "$i" -eq 1 ]; then
        echo "unit $i: ${took%% *}s"
    fi
    # The 10-unit base folder has sources of its own: a copy of this one's temp folder would name
    # this folder's sources, and a unit id may stand for one source only.
    if [ "$i" -eq 10 ] && [ "$UNITS" -gt 10 ]; then
        mkdir -p "$BASE/base10/src"
        cp "$BASE/ODCodeAnnotation.xml" "$BASE/base10/"
        unit=1
        while [ "$unit" -le 10 ]; do
            cp "$BASE/src/unit$unit.c.bak" "$BASE/base10/src/unit$unit.c"
            annotate "$unit" "$BASE/base10" > /dev/null || exit 1
            unit=$((unit + 1))
        done
    fi
    i=$((i + 1))
done

LAST_FROM=$((UNITS > 10 ? UNITS - 9 : 1))
# medians COLUMN: the medians of the first and of the last ten units in column 2 (clock) or 3
# (processors) of the times, and their ratio.
medians() {
    first=$(awk -v c="$1" '$1 <= 10 { print $c }' "$TIMES" | median)
    last=$(awk -v c="$1" -v from="$LAST_FROM" '$1 >= from { print $c }' "$TIMES" | median)
    echo "$first $last $(awk -v a="$last" -v b="$first" 'BEGIN { printf "%.2f", a / b }')"
}
set -- $(medians 2)
echo "median of units 1-$((UNITS < 10 ? UNITS : 10)): ${1}s"
echo "median of units $LAST_FROM-$UNITS: ${2}s"
echo "ratio last/first: $3"
set -- $(medians 3)
echo "processor time: median of units 1-$((UNITS < 10 ? UNITS : 10)) ${1}s, of units $LAST_FROM-$UNITS ${2}s, ratio $3"
echo "next free goal number: $(cat "$BASE/tmp/GDInfo.txt")"
ls -l "$BASE/tmp/GlobalAnnoInfo.xml" "$BASE/tmp/GlobalAnaDBDesc.xml" "$BASE/tmp/GlobalNotInstrumentedInfo.xml"

# A copied or restored temp folder: same bytes, new inodes.
cp -a "$BASE/tmp" "$BASE/tmp.copy"
rm -rf "$BASE/tmp"
mv "$BASE/tmp.copy" "$BASE/tmp"
took=$(annotate $((UNITS + 1))) || exit 1
set -- $took
echo "unit $((UNITS + 1)) after the temp folder was copied: ${1}s (processors ${2}s)"

# Second annotations. again FOLDER UNIT: puts the unit's source back and annotates it again; its
# times and peak memory go to AGAIN with a label.
AGAIN="$BASE/again.txt"
: > "$AGAIN"
again() {
    cp "$1/src/unit$2.c.bak" "$1/src/unit$2.c"
    took=$(annotate "$2" "$1") || exit 1
    echo "$3 $took" >> "$AGAIN"
}
if [ "$UNITS" -gt 10 ]; then
    round=1
    while [ "$round" -le "$ROUNDS" ]; do
        again "$BASE/base10" 10 last10
        again "$BASE" "$UNITS" last
        again "$BASE/base10" $((4 + round)) middle10
        again "$BASE" $((UNITS / 2 + round)) middle
        round=$((round + 1))
    done
    # minmed LABEL COLUMN: min and median of a column of AGAIN (3: processors, 4: peak KiB).
    minmed() {
        awk -v l="$1" -v c="$2" '$1 == l { print $c }' "$AGAIN" | sort -g | awk '{ v[NR] = $1 }
            END { printf "%s %s", v[1], NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
    }
    # ratios A B COLUMN: min and median over the rounds of A's value ÷ B's of the same round.
    ratios() {
        awk -v a="$1" -v b="$2" -v c="$3" '$1 == a { x[++n] = $c } $1 == b { y[++m] = $c }
            END { for (i = 1; i <= n; i++) print x[i] / y[i] }' "$AGAIN" | sort -g | awk '{ v[NR] = $1 }
            END { printf "min %.2f median %.2f", v[1], NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
    }
    first_cpu=$(awk -v from="$LAST_FROM" '$1 >= from { print $3 }' "$TIMES" | median)
    first_peak=$(awk -v from="$LAST_FROM" '$1 >= from { print $4 }' "$TIMES" | median)
    echo "second annotations, $ROUNDS rounds (processor seconds and peak KiB, min / median):"
    for label in last10 last middle10 middle; do
        echo "  $label: $(minmed "$label" 3) s, $(minmed "$label" 4) KiB"
    done
    echo "  last unit, $UNITS units ÷ 10 units: processors $(ratios last last10 3), peak $(ratios last last10 4)"
    echo "  middle unit, $UNITS units ÷ 10 units: processors $(ratios middle middle10 3), peak $(ratios middle middle10 4)"
    echo "  first annotations of units $LAST_FROM-$UNITS: median ${first_cpu}s, ${first_peak} KiB"
    set -- $(minmed last 3) $(minmed last 4)
    echo "  last unit again ÷ first annotation: processors min $(awk -v a="$1" -v b="$first_cpu" 'BEGIN { printf "%.2f", a / b }') median $(awk -v a="$2" -v b="$first_cpu" 'BEGIN { printf "%.2f", a / b }'), peak min $(awk -v a="$3" -v b="$first_peak" 'BEGIN { printf "%.2f", a / b }') median $(awk -v a="$4" -v b="$first_peak" 'BEGIN { printf "%.2f", a / b }')"
fi
[ -n "${KEEP:-}" ] && echo "base folder: $BASE"
exit 0
