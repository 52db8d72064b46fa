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
