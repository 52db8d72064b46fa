#!/bin/sh
# Annotates UNITS generated C units of about GOALS goals each, one after the other in one base
# folder, the way the test add-on runs annotool -codecov, and prints the median time of the first
# and of the last ten units and their ratio. The global files grow with every unit; the last units
# should not take more than 1.2 times as long as the first. Then the temp folder is copied over
# itself (new inodes: the summaries beside the global files no longer match them) and one more
# unit is timed.
#
# Usage: run_bench.sh [program folder] [units] [goals per unit]
#   program folder: annotool with its sibling tools and goalgen (default: build/bin)
# With KEEP=1 in the environment the base folder is kept and its path printed.
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-"$HERE/../../build/bin"}
UNITS=${2:-200}
GOALS=${3:-2000}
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

# annotate UNIT: prints the seconds it took, on the clock and on the processors (annotool and the
# programs it starts): the processor time says more than the clock on a busy machine.
annotate() {
    if ! /usr/bin/time -f "%e %U %S" -o "$BASE/time.txt" \
        "$BIN/annotool" "$BASE" -codecov gcc -c "$BASE/src/unit$1.c" > "$BASE/annotool.log" 2>&1; then
        echo "unit $1 failed:" >&2
        cat "$BASE/annotool.log" >&2
        exit 1
    fi
    awk '{ printf "%.3f %.3f", $1, $2 + $3 }' "$BASE/time.txt"
}
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

TIMES="$BASE/times.txt"
: > "$TIMES"
i=1
while [ "$i" -le "$UNITS" ]; do
    took=$(annotate "$i")
    echo "$i $took" >> "$TIMES"
    if [ $((i % 20)) -eq 0 ] || [ "$i" -eq 1 ]; then
        echo "unit $i: ${took% *}s"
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
took=$(annotate $((UNITS + 1)))
echo "unit $((UNITS + 1)) after the temp folder was copied: ${took% *}s (processors ${took#* }s)"
[ -n "${KEEP:-}" ] && echo "base folder: $BASE"
exit 0
