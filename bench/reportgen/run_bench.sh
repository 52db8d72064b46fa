#!/bin/sh
# Benchmark of reportgen on a synthetic project: 200,000 goals in 20,000 subsystems, 1,000 test
# cases, a 10,000,000-line coverage dump. Prints wall time and peak memory of reportgen beside
# those of `wc -l` and of an awk aggregation over the same dump, and in every round the ratio of
# reportgen's whole run to the reference: a minimal one-pass C reader of the same dump
# (floor_reader.c: "name count tc" parsed in place, one hash lookup per line) plus a streaming
# parse of the same databank (`xmllint --stream`), measured in the same round. At the end the
# min and median of the ratio and reportgen's peak memory.
#
#   bench/reportgen/run_bench.sh [build folder] [work folder]
#
# The build folder (default build-reportgen-bench) is configured as Release and only reportgen is
# built. The work folder (default a new one under /tmp) is removed at the end unless KEEP=1.
# GOALS, SUBSYSTEMS, TESTCASES and LINES change the size; ROUNDS (default 3) is how often
# reportgen runs. JUNK adds that many dump lines, each naming a different variable that no goal
# holds; reportgen's memory must not grow with them. The junk case, as measured for the notes:
#
#   JUNK=10000000 LINES=1000000 bench/reportgen/run_bench.sh
#
# (the awk baseline is left out when JUNK is set: it would hold every junk name).
#
# LONGLINE=<bytes> measures one long junk line instead of the timings: each round runs reportgen
# on the plain dump, on the dump with that many letters appended without a line end, and on the
# dump behind that many letters and a line end, and on the plain dump with a mapping that names one
# more test case with that many letters; it prints the peak memory of each (min and median of
# ROUNDS), the difference to the plain run, and checks that all reports are byte-identical. The
# junk lines must cost nothing, the long name its length once.
# The case of the notes (needs about 4.5 GB of disk in the work folder):
#
#   LONGLINE=2147483648 bench/reportgen/run_bench.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-reportgen-bench}
work=${2:-$(mktemp -d /tmp/reportgen_bench_XXXXXX)}
mkdir -p "$work"
case $build in /*) ;; *) build=$PWD/$build ;; esac
work=$(cd "$work" && pwd)
goals=${GOALS:-200000}
subsystems=${SUBSYSTEMS:-20000}
testcases=${TESTCASES:-1000}
lines=${LINES:-10000000}
junk=${JUNK:-0}
rounds=${ROUNDS:-3}
longline=${LONGLINE:-0}
case $longline in *[!0-9]*) echo "LONGLINE must be a number of bytes" >&2; exit 2 ;; esac

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGOALCOV_TESTS=OFF >/dev/null
cmake --build "$build" -j3 --target reportgen >/dev/null
g++ -O2 -std=c++17 -I"$root/common" -o "$work/make_project" "$here/make_project.cpp"
g++ -O2 -std=c++17 -o "$work/measure" "$here/measure.cpp"
gcc -O2 -o "$work/floor_reader" "$here/floor_reader.c"
# xmllint is only needed here, so the benchmark installs it rather than the set-up.
if ! command -v xmllint >/dev/null 2>&1; then
    apt-get install -y libxml2-utils >/dev/null
fi

echo "== generating in $work"
"$work/make_project" "$work" "$goals" "$subsystems" "$testcases" "$lines" "$junk"
ls -l "$work"/*.xml "$work"/*.txt

cd "$work"
cat coverage.txt >/dev/null  # the same warm page cache for all runs
set -- "$build/bin/reportgen" GlobalAnaDBDesc.xml MetaInfos.xml CovReport.xml coverage.txt \
    zocinfo.txt

# Peak memory with one long junk line: the line must be passed over, not held.
if [ "$longline" != 0 ]; then
    echo "== one junk line of $longline bytes"
    letters() { head -c "$longline" /dev/zero | tr '\0' j; }
    trap 'rm -f "$work/coverage-end.txt" "$work/coverage-lf.txt" "$work/zocinfo-name.txt"' EXIT
    { cat coverage.txt; letters; } >coverage-end.txt
    { letters; printf '\n'; cat coverage.txt; } >coverage-lf.txt
    # a key no dump line holds: the report stays the same
    { cat zocinfo.txt; printf 'TESTCASE '; letters; printf ' 999999999\n'; } >zocinfo-name.txt
    ls -l coverage-end.txt coverage-lf.txt zocinfo-name.txt
    : >longline.times
    round=0
    while [ "$round" -lt "$rounds" ]; do
        for variant in plain end lf name; do
            dump=coverage.txt report=CovReport.xml mapping=zocinfo.txt
            case $variant in
            end | lf) dump=coverage-$variant.txt report=CovReport-$variant.xml ;;
            name) mapping=zocinfo-name.txt report=CovReport-name.xml ;;
            esac
            ./measure "$variant" "$build/bin/reportgen" GlobalAnaDBDesc.xml MetaInfos.xml \
                "$report" "$dump" "$mapping" >/dev/null 2>>longline.times
        done
        for variant in end lf name; do
            cmp CovReport.xml "CovReport-$variant.xml" || {
                echo "round $((round + 1)): the report with the junk line ($variant) differs" >&2
                exit 1
            }
        done
        round=$((round + 1))
    done
    cat longline.times
    echo "reports byte-identical in every round"
    # min and median of a column of one variant's lines
    minmed() { awk -v v="$1" -v c="$2" '$1 == v { print $c }' longline.times | sort -n | awk '
        { t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
        printf "%s %s\n", t[1], m }'; }
    set -- $(minmed plain 5)
    plain_median=$2
    for variant in plain end lf name; do
        set -- $(minmed "$variant" 5)
        peak_min=$1 peak_median=$2
        set -- $(minmed "$variant" 2)
        awk -v v="$variant" -v pm="$peak_min" -v pd="$peak_median" -v tm="$1" -v td="$2" \
            -v bd="$plain_median" -v r="$rounds" 'BEGIN {
            printf "%-5s over %d rounds: peak min %.1f MiB, median %.1f MiB", v, r, pm / 1024, pd / 1024
            printf " (%+.1f MiB against plain); wall min %.2f s, median %.2f s\n", (pd - bd) / 1024, tm, td }'
    done
    awk -v l="$longline" '$1 == "end" || $1 == "lf" { if ($5 > p) p = $5 }
        $1 == "name" && $5 > n { n = $5 } $1 == "plain" && $5 > b { b = $5 } END {
        printf "largest peak difference of a junk line: %+.1f MiB (target <= 100)\n", (p - b) / 1024
        printf "long name: %+.1f MiB beyond its own length (target: its length once)\n",
            (n - b) / 1024 - l / 1048576 }' longline.times
    cd /
    [ "${KEEP:-0}" = 1 ] || rm -rf "$work"
    exit 0
fi

echo "== timings"
./measure "wc -l" wc -l coverage.txt >/dev/null
[ "$junk" != 0 ] ||
    ./measure awk awk '{s[$1]+=$2} END {for (k in s) print k, s[k]}' coverage.txt >/dev/null
: >reportgen.times
: >ratios
round=0
while [ "$round" -lt "$rounds" ]; do
    # The reference and reportgen in the same round, so that the load of the machine is shared.
    ./measure floor ./floor_reader coverage.txt >/dev/null 2>floor.time
    ./measure xmllint xmllint --stream GlobalAnaDBDesc.xml >/dev/null 2>xmllint.time
    ./measure reportgen "$@" >reportgen.out 2>reportgen.time
    cat floor.time xmllint.time reportgen.time >&2
    cat reportgen.time >>reportgen.times
    cat floor.time xmllint.time reportgen.time | awk '
        $1 == "floor" { f = $2 } $1 == "xmllint" { x = $2 } $1 == "reportgen" { r = $2 }
        END { printf "%.3f\n", r / (f + x) }' | tee -a ratios |
        sed "s/^/round $((round + 1)): reportgen \/ (floor_reader + xmllint --stream) = /"
    round=$((round + 1))
done
awk '{ print $2 }' reportgen.times | sort -n | awk '{ t[NR] = $1 } END {
    m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "reportgen over %d rounds: min %.2f s, median %.2f s\n", NR, t[1], m }'
sort -n ratios | awk '{ t[NR] = $1 } END {
    m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "ratio over %d rounds: min %.2f, median %.2f (target <= 1.5)\n", NR, t[1], m }'
awk '{ if ($5 > p) p = $5 } END { printf "reportgen peak memory: %.0f MiB (target <= 300)\n", p / 1024 }' \
    reportgen.times
if [ -x /usr/bin/time ]; then
    /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/^\t*Maximum resident set size/reportgen peak (time -v)/p'
fi
echo "== reportgen printed $(wc -l <reportgen.out) subsystem lines; report $(wc -c <CovReport.xml) bytes"
cd /
[ "${KEEP:-0}" = 1 ] || rm -rf "$work"
