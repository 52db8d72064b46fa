#!/bin/sh
# Side-by-side benchmark of the report road against gcovr and lcov on one generated C corpus of
# UNITS units (default 200, about 115k lines), built once with `gcc --coverage` and once through
# annotool, both run by the same test application. Each round times
#   gcovr --xml, gcovr --html-details, lcov --capture + genhtml (from the .gcda files), and
#   call8 (reportgen -> CovReport.xml), call10 (srchtml), call11 (xsltproc) from the raw run data,
# and the table gives min and median over the rounds of
#   CovReport.xml ÷ gcovr --xml          = call8 / gcovr --xml
#   HTML report   ÷ gcovr --html-details = (call8 + call10 + call11) / gcovr --html-details
# with each script's own share of the HTML ratio, in wall time and in processor time (user +
# system, children included: steadier on a shared machine).
#
#   bench/compare/run_bench.sh [program folder] [work folder]
#
# The program folder (default build/bin) holds annotool and its sibling tools. The work folder
# (default a new one under /tmp; it must be empty) is removed at the end unless KEEP=1. UNITS,
# TESTCASES (default 10) and ROUNDS (default 3) change the run. gcovr, lcov and time come from
# Debian (apt-get) when missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=${1:-$root/build/bin}
work=${2:-$(mktemp -d /tmp/compare_bench_XXXXXX)}
units=${UNITS:-200}
testcases=${TESTCASES:-10}
rounds=${ROUNDS:-3}
mkdir -p "$work"
# annotool keeps its global files in the base folder: every run starts from an empty one
if [ -n "$(ls -A "$work")" ]; then
    echo "run_bench: the work folder $work is not empty" >&2
    exit 2
fi
bin=$(cd "$bin" && pwd)
work=$(cd "$work" && pwd)
if [ -z "${KEEP:-}" ]; then
    trap 'rm -rf "$work"' EXIT
fi
for program in annotool goalgen reportgen srcscan srcweave srcmap srchtml; do
    [ -x "$bin/$program" ] || { echo "run_bench: $program is missing in $bin" >&2; exit 1; }
done

sh "$root/tools/install_packages.sh" gcovr lcov xsltproc gcc time

now() { date +%s.%N; }
since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.3f", a - b }'; }

# ---- the corpus (bench/make_corpus.sh): units, test application and annotation options
echo "== generating $units units in $work"
ann=$work/ann
cov=$work/cov
mkdir -p "$ann/src" "$ann/obj" "$cov/src" "$cov/obj"
sh "$root/bench/make_corpus.sh" "$units" "$testcases" "$cov/src" "$work/tests.c" "$ann/ODCodeAnnotation.xml"
cp "$cov/src/"*.c "$ann/src/"
echo "corpus: $(cat "$cov/src/"*.c | wc -l) lines in $units units"

# ---- gcc --coverage road
echo "== building with gcc --coverage and running the tests"
start=$(now)
n=1
while [ "$n" -le "$units" ]; do
    (cd "$cov" && gcc -O0 --coverage -c "src/unit$n.c" -o "obj/unit$n.o")
    n=$((n + 1))
done
(cd "$cov" && gcc -O0 -DGCC_COVERAGE -c "$work/tests.c" -o tests.o &&
    gcc --coverage -o tests obj/*.o tests.o && ./tests)
echo "gcc road build and run: $(since "$start") s"

# ---- annotool road: annotate every unit one after the other, build and run
echo "== annotating $units units"
start=$(now)
n=1
while [ "$n" -le "$units" ]; do
    if ! (cd "$ann" && "$bin/annotool" "$ann" -codecov gcc -O0 -c "$ann/src/unit$n.c") >"$work/annotate.log" 2>&1; then
        echo "run_bench: annotool failed on unit$n.c:" >&2
        tail -n 25 "$work/annotate.log" >&2
        exit 1
    fi
    n=$((n + 1))
done
echo "annotation: $(since "$start") s"
n=1
while [ "$n" -le "$units" ]; do
    (cd "$ann" && gcc -O0 -c "src/unit$n.c" -o "obj/unit$n.o")
    n=$((n + 1))
done
(cd "$ann" && gcc -O0 -c "$work/tests.c" -o tests.o && gcc -o tests obj/*.o tests.o && ./tests)
echo "coverage dump: $(wc -l <"$ann/coverage.txt") lines, $(grep -c . "$ann/zocinfo.txt") test cases"

# ---- rounds: wall and processor time (user + system, children included) of each step
# Runs a command in a folder under /usr/bin/time; sets wall and cpu.
timed() {
    folder=$1
    shift
    if ! (cd "$folder" && /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@") >"$work/step.log" 2>&1; then
        echo "run_bench: failed in $folder: $*" >&2
        tail -n 25 "$work/step.log" >&2
        exit 1
    fi
    wall=$(awk '{ print $1 }' "$work/time.txt")
    cpu=$(awk '{ printf "%.2f", $2 + $3 }' "$work/time.txt")
}
: >"$work/times"
round=1
while [ "$round" -le "$rounds" ]; do
    rm -rf "$cov/gcovr_html" "$cov/lcov_html" "$cov/lcov.info"
    mkdir -p "$cov/gcovr_html"
    line=$round
    timed "$cov" gcovr -r . --xml -o gcovr.xml
    line="$line $wall $cpu"
    timed "$cov" gcovr -r . --html-details -o gcovr_html/index.html
    line="$line $wall $cpu"
    timed "$cov" sh -c 'lcov -q -c -d . -o lcov.info && genhtml -q lcov.info -o lcov_html'
    line="$line $wall $cpu"
    for script in call8_covreportxml call10_srchtml call11_xml2html; do
        timed "$ann" sh "tmp/$script.sh"
        line="$line $wall $cpu"
    done
    echo "$line" >>"$work/times"
    echo "$line" | awk '{ printf "round %d (wall/cpu s): gcovr --xml %s/%s, gcovr --html-details %s/%s, " \
        "lcov+genhtml %s/%s, call8 %s/%s, call10 %s/%s, call11 %s/%s\n", $1, $2, $3, $4, $5, $6, $7,
        $8, $9, $10, $11, $12, $13 }'
    round=$((round + 1))
done

echo
awk '
function stats(a, n,    i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    mn = a[1]
    md = n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function row(name, w, c,    wmin, wmed) {
    stats(w, n); wmin = mn; wmed = md; stats(c, n)
    printf "%-44s %8.3f %8.3f %10.3f %8.3f\n", name, wmin, wmed, mn, md
}
{
    n++
    # field pairs (wall, cpu): gcovr --xml, gcovr --html-details, lcov+genhtml, call8, call10, call11
    for (k = 0; k < 2; k++) {
        gx = $(2 + k); gh = $(4 + k); lh = $(6 + k); c8 = $(8 + k); c10 = $(10 + k); c11 = $(12 + k)
        xml[k, n] = c8 / gx; html[k, n] = (c8 + c10 + c11) / gh
        h8[k, n] = c8 / gh; h10[k, n] = c10 / gh; h11[k, n] = c11 / gh; lc[k, n] = (c8 + c10 + c11) / lh
        sgx[k, n] = gx; sgh[k, n] = gh; slh[k, n] = lh; s8[k, n] = c8; s10[k, n] = c10; s11[k, n] = c11
    }
}
function pick(src, k, dst,    i) { for (i = 1; i <= n; i++) dst[i] = src[k, i] }
function line(name, src,    w, c) { pick(src, 0, w); pick(src, 1, c); row(name, w, c) }
END {
    printf "%-44s %17s %19s\n", "", "wall time", "processor time"
    printf "%-44s %8s %8s %10s %8s\n", "ratio (within one round)", "min", "median", "min", "median"
    line("CovReport.xml (call8) / gcovr --xml", xml)
    line("HTML (call8+10+11) / gcovr --html-details", html)
    line("  of which call8 (reportgen)", h8)
    line("  of which call10 (srchtml)", h10)
    line("  of which call11 (xsltproc)", h11)
    line("HTML (call8+10+11) / lcov + genhtml", lc)
    printf "%-44s %8s %8s %10s %8s\n", "seconds", "min", "median", "min", "median"
    line("gcovr --xml", sgx)
    line("gcovr --html-details", sgh)
    line("lcov --capture + genhtml", slh)
    line("call8 reportgen", s8)
    line("call10 srchtml", s10)
    line("call11 xsltproc", s11)
}' "$work/times"
[ -n "${KEEP:-}" ] && echo "work folder: $work"
exit 0
