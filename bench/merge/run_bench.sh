#!/bin/sh
# Benchmark of annotool -merge against lcov -a and llvm-profdata merge on the same test runs: the
# corpus of bench/compare (bench/make_corpus.sh, UNITS units) is built once through annotool, once
# with `gcc --coverage` and once with `clang -fprofile-instr-generate -fcoverage-mapping`, and the
# test application runs the largest size of SIZES times, each run with its own inputs (run r feeds
# its TESTCASES test cases the inputs r*TESTCASES+1...). Each run leaves a report folder (the
# annotated build's tmp/ with the run's coverage.txt and zocinfo.txt), a tracefile captured with
# `lcov -c -t run<r>` with branch data, and one .profraw. Each round times, for each N of SIZES,
#   annotool -merge of the first N folders (the report programs replaced by stand-ins that do
#     nothing: the figures are those of the merge itself),
#   lcov -a of the N tracefiles (branch data kept),
#   llvm-profdata merge -num-threads=1 of the N profiles,
#   the floor: one `xmllint --stream --noout` pass over the XML files the merge reads (the options
#     file, each folder's GlobalAnaDBDesc.xml, GlobalAnnoInfo.xml and GlobalNotInstrumentedInfo.xml,
#     the first folder's MetaInfos.xml),
# and prints per N the min and median of each, the ratios within a round, the time per folder and
# the peak memory, beside the targets. The merged folder must be byte-identical in every round,
# and to the merge of the programs in OLD_BIN (a program folder holding annotool) when it is set.
#
#   bench/merge/run_bench.sh [build folder] [work folder]
#
# The build folder (default build-merge-bench) is configured as Release and only the programs the
# annotation and the merge run are built. The work folder (default a new one under /tmp; it must
# be empty) is removed at the end unless KEEP=1. UNITS (default 200), TESTCASES (default 10),
# SIZES (default "2 8 32") and ROUNDS (default 3) change the run; LCOV_ROUNDS (default ROUNDS)
# runs lcov -a in the first rounds only, and the ratios of later rounds take its median.
# UNITS=20 SIZES="2 4" ROUNDS=1 is a quick check of the script. lcov (with libjson-xs-perl, which
# makes its capture several times faster), clang, llvm, libxml2-utils and time come from Debian
# (apt-get) when missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-merge-bench}
work=${2:-$(mktemp -d /tmp/merge_bench_XXXXXX)}
units=${UNITS:-200}
testcases=${TESTCASES:-10}
sizes=${SIZES:-"2 8 32"}
rounds=${ROUNDS:-3}
lcov_rounds=${LCOV_ROUNDS:-$rounds}
old_bin=${OLD_BIN:-}
mkdir -p "$work"
if [ -n "$(ls -A "$work")" ]; then
    echo "run_bench: the work folder $work is not empty" >&2
    exit 2
fi
case $build in /*) ;; *) build=$PWD/$build ;; esac
work=$(cd "$work" && pwd)
if [ -z "${KEEP:-}" ]; then
    trap 'rm -rf "$work"' EXIT
fi
if [ -n "$old_bin" ]; then
    old_bin=$(cd "$old_bin" && pwd)
    [ -x "$old_bin/annotool" ] || { echo "run_bench: annotool is missing in $old_bin" >&2; exit 1; }
fi
largest=0
for n in $sizes; do
    [ "$n" -gt "$largest" ] && largest=$n
done

sh "$root/tools/install_packages.sh" lcov libjson-xs-perl clang llvm libxml2-utils gcc time

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGOALCOV_TESTS=OFF >/dev/null
cmake --build "$build" -j3 --target annotool goalgen reportgen srcscan srcweave srcmap srchtml >/dev/null
bin=$build/bin
g++ -O2 -std=c++17 -o "$work/measure" "$root/bench/reportgen/measure.cpp"

now() { date +%s.%N; }
since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.1f", a - b }'; }
# Runs a command in a folder with its output in $work/step.log; stops the bench when it fails.
step() {
    folder=$1
    shift
    if ! (cd "$folder" && "$@") >"$work/step.log" 2>&1; then
        echo "run_bench: failed in $folder: $*" >&2
        tail -n 25 "$work/step.log" >&2
        exit 1
    fi
}
run_name() { printf 'run%03d' "$1"; }

# ---- the corpus, built three times
echo "== generating $units units in $work"
ann=$work/ann
cov=$work/cov
llvm=$work/llvm
mkdir -p "$ann/obj" "$cov/obj" "$llvm/obj" "$work/runs" "$work/gcda" "$work/info" "$work/prof"
sh "$root/bench/make_corpus.sh" "$units" "$testcases" "$cov/src" "$work/tests.c" "$ann/ODCodeAnnotation.xml"
cp -R "$cov/src" "$ann/src"
cp -R "$cov/src" "$llvm/src"
echo "corpus: $(cat "$cov/src/"*.c | wc -l) lines in $units units"

run_names() {
    r=0
    while [ "$r" -lt "$largest" ]; do
        run_name "$r"
        echo
        r=$((r + 1))
    done
}

# ---- the gcc and clang roads go on beside the annotation, which takes one unit after the other:
# build, the test runs, and the tracefiles captured side by side. The gcc build writes each run's
# counters into a folder of its own (GCOV_PREFIX), beside links to the notes files. The unit
# numbers and run names are the only words the command lines take from a list.
echo "== building the corpus three times, $largest test runs of $testcases test cases each"
start=$(now)
(
    set -e
    seq 1 "$units" | xargs -P 3 -I{} gcc -O0 --coverage -c "$cov/src/unit{}.c" -o "$cov/obj/unit{}.o"
    cd "$cov"
    gcc -O0 -DGCC_COVERAGE -c "$work/tests.c" -o tests.o
    gcc --coverage -o tests obj/*.o tests.o
    seq 1 "$units" | xargs -P 3 -I{} clang -O0 -fprofile-instr-generate -fcoverage-mapping \
        -c "$llvm/src/unit{}.c" -o "$llvm/obj/unit{}.o"
    cd "$llvm"
    clang -O0 -DGCC_COVERAGE -c "$work/tests.c" -o tests.o
    clang -fprofile-instr-generate -o tests obj/*.o tests.o
    strip=$(printf '%s' "$cov/obj" | tr -cd / | wc -c)
    r=0
    while [ "$r" -lt "$largest" ]; do
        name=$(run_name "$r")
        mkdir "$work/gcda/$name"
        (cd "$cov" && GCOV_PREFIX="$work/gcda/$name" GCOV_PREFIX_STRIP="$strip" ./tests $((r * testcases)))
        ln -s "$cov/obj/"*.gcno "$work/gcda/$name/"
        (cd "$llvm" && LLVM_PROFILE_FILE="$work/prof/$name.profraw" ./tests $((r * testcases)))
        r=$((r + 1))
    done
    run_names | xargs -P "$(nproc)" -I{} sh -c 'lcov -q --rc lcov_branch_coverage=1 -c -d "$0/gcda/$1" \
        -t "$1" -o "$0/info/$1.info" 2>"$0/info/$1.log" || { cat "$0/info/$1.log"; exit 255; }' "$work" {}
) >"$work/roads.log" 2>&1 &
roads=$!
n=1
while [ "$n" -le "$units" ]; do
    step "$ann" "$bin/annotool" "$ann" -codecov gcc -O0 -c "$ann/src/unit$n.c"
    n=$((n + 1))
done
echo "annotation: $(since "$start") s"
seq 1 "$units" | xargs -P 3 -I{} gcc -O0 -c "$ann/src/unit{}.c" -o "$ann/obj/unit{}.o"
step "$ann" gcc -O0 -c "$work/tests.c" -o tests.o
step "$ann" sh -c 'gcc -o tests obj/*.o tests.o'
# A report folder per run: the annotated build's tmp/ and the run's coverage.txt and zocinfo.txt.
# The files of tmp/ are the same in every run and only read by the merge: hard links, not copies
# (about 100 MB a run).
r=0
while [ "$r" -lt "$largest" ]; do
    folder=$work/runs/$(run_name "$r")
    mkdir "$folder"
    cp "$ann/ODCodeAnnotation.xml" "$folder/"
    cp -Rl "$ann/tmp" "$folder/tmp"
    step "$folder" "$ann/tests" $((r * testcases))
    r=$((r + 1))
done
echo "report folders: $(since "$start") s"
if ! wait "$roads"; then
    echo "run_bench: the gcc or clang road failed:" >&2
    tail -n 25 "$work/roads.log" >&2
    exit 1
fi
echo "tracefiles and profiles: $(since "$start") s"
first=$work/runs/$(run_name 0)
echo "one run: report folder $(du -sh "$first" | cut -f1) (coverage.txt $(wc -l <"$first/coverage.txt") lines)," \
    "tracefile $(wc -l <"$work/info/$(run_name 0).info") lines, profile $(du -h "$work/prof/$(run_name 0).profraw" | cut -f1)"

# Stand-ins for the report programs: the merge writes and runs its report scripts, they do nothing.
# The scripts name the program folder of annotool, so the old programs run through the same one.
stubs=$work/stubs
mkdir "$stubs"
ln -s "$bin/annotool" "$stubs/annotool"
for program in reportgen srchtml xsltproc; do
    printf '#!/bin/sh\nexit 0\n' >"$stubs/$program"
    chmod 755 "$stubs/$program"
done

# The options file and the argument lists of N runs.
for n in $sizes; do
    options=$work/options$n.xml
    : >"$work/tracefiles$n"
    : >"$work/profiles$n"
    : >"$work/xmlfiles$n"
    echo "$options" >>"$work/xmlfiles$n"
    echo "$work/runs/$(run_name 0)/tmp/MetaInfos.xml" >>"$work/xmlfiles$n"
    {
        echo "<MergeOptions><MergeCoverageInformation>"
        r=0
        while [ "$r" -lt "$n" ]; do
            name=$(run_name "$r")
            echo "<File absolute_path=\"$work/runs/$name/ODCodeAnnotation.xml\"/>"
            printf '%s\n' -a "$work/info/$name.info" >>"$work/tracefiles$n"
            echo "$work/prof/$name.profraw" >>"$work/profiles$n"
            for file in GlobalAnaDBDesc GlobalAnnoInfo GlobalNotInstrumentedInfo; do
                echo "$work/runs/$name/tmp/$file.xml" >>"$work/xmlfiles$n"
            done
            r=$((r + 1))
        done
        echo "</MergeCoverageInformation></MergeOptions>"
    } >"$options"
done

# Runs measure with label $1 and the rest as the command, in $work; appends its line to the log.
timed() {
    label=$1
    shift
    if ! (cd "$work" && ./measure "$label" "$@") >"$work/step.log" 2>&1; then
        echo "run_bench: $label failed: $*" >&2
        tail -n 25 "$work/step.log" >&2
        exit 1
    fi
    tail -n 1 "$work/step.log" >>"$work/times"
}
# Merges the first n folders into $work/merged with the annotool that $stubs/annotool names.
merge() {
    rm -rf "$work/merged"
    mkdir "$work/merged"
    timed "$1" env PATH="$stubs:$PATH" "$stubs/annotool" "$work/merged" -merge "$work/options$2.xml" EN
}
# The merged folder as one line per file: checksum and name.
manifest() {
    (cd "$work/merged" && find . -type f | LC_ALL=C sort | xargs -d '\n' sha256sum)
}

# ---- rounds
: >"$work/times"
status=0
for n in $sizes; do
    # the same warm page cache for every tool
    xargs -d '\n' cat <"$work/xmlfiles$n" >/dev/null
    cat "$work/runs"/run*/coverage.txt "$work/info"/*.info "$work/prof"/*.profraw >/dev/null
    round=1
    while [ "$round" -le "$rounds" ]; do
        merge "merge$n" "$n"
        manifest >"$work/manifest$n.$round"
        if [ "$round" -le "$lcov_rounds" ]; then
            timed "lcov$n" sh -c 'xargs -d "\n" lcov -q --rc lcov_branch_coverage=1 -o "$0" <"$1"' \
                "$work/lcov$n.info" "$work/tracefiles$n"
        fi
        timed "profdata$n" sh -c 'xargs -d "\n" llvm-profdata merge -num-threads=1 -o "$0" <"$1"' \
            "$work/merged$n.profdata" "$work/profiles$n"
        timed "xmllint$n" sh -c 'xargs -d "\n" xmllint --stream --noout <"$0"' "$work/xmlfiles$n"
        tail -n "$([ "$round" -le "$lcov_rounds" ] && echo 4 || echo 3)" "$work/times" | sed "s/^/round $round: /"
        if ! cmp -s "$work/manifest$n.1" "$work/manifest$n.$round"; then
            echo "run_bench: the merge of $n folders in round $round differs from round 1:" >&2
            diff "$work/manifest$n.1" "$work/manifest$n.$round" | sed -n 's/^[<>] *[0-9a-f]*  //p' | sort -u >&2
            status=1
        fi
        round=$((round + 1))
    done
    if [ -n "$old_bin" ]; then
        ln -sfn "$old_bin/annotool" "$stubs/annotool"
        merge "old$n" "$n"
        ln -sfn "$bin/annotool" "$stubs/annotool"
        manifest >"$work/manifest$n.old"
        if cmp -s "$work/manifest$n.1" "$work/manifest$n.old"; then
            echo "merge of $n folders: byte-identical to $old_bin"
        else
            echo "run_bench: the merge of $n folders differs from that of $old_bin in:" >&2
            diff "$work/manifest$n.1" "$work/manifest$n.old" | sed -n 's/^[<>] *[0-9a-f]*  //p' | sort -u >&2
            status=1
        fi
    fi
done
[ "$status" -ne 0 ] || echo "merged folders: byte-identical in every round"

echo
# measure lines: <label><N> <seconds> s wall <KiB> KiB peak exit <status>
awk -v sizes="$sizes" '
function stats(a, n,    i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    mn = a[1]
    md = n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
# min and median over the rounds of tool a, divided by scale or by tool b: b of the same round, or
# the median of b when b ran in fewer rounds
function figure(a, b, n, scale,    r, v, w) {
    if (b != "" && rounds[b n] < rounds[a n]) {
        for (r = 1; r <= rounds[b n]; r++) w[r] = t[b n, r]
        stats(w, rounds[b n])
        scale = md
        b = ""
    }
    for (r = 1; r <= rounds[a n]; r++) v[r] = t[a n, r] / (b == "" ? scale : t[b n, r])
    stats(v, rounds[a n])
}
{
    k = $1
    rounds[k]++
    t[k, rounds[k]] = $2
    if ($5 > peak[k]) peak[k] = $5
}
END {
    count = split(sizes, list, " ")
    printf "%-34s %6s %9s %9s %11s  %s\n", "seconds (min / median)", "N", "min", "median", "peak MiB", ""
    for (i = 1; i <= count; i++) {
        n = list[i]
        figure("merge", "", n, 1)
        printf "%-34s %6d %9.3f %9.3f %11.1f  %s\n", "annotool -merge", n, mn, md, peak["merge" n] / 1024,
            n == 32 ? "target <= 300 MiB" : ""
        figure("lcov", "", n, 1)
        printf "%-34s %6d %9.3f %9.3f %11.1f\n", "lcov -a", n, mn, md, peak["lcov" n] / 1024
        figure("profdata", "", n, 1)
        printf "%-34s %6d %9.3f %9.3f %11.1f\n", "llvm-profdata (for the record)", n, mn, md,
            peak["profdata" n] / 1024
        figure("xmllint", "", n, 1)
        printf "%-34s %6d %9.3f %9.3f %11.1f\n", "xmllint --stream floor", n, mn, md, peak["xmllint" n] / 1024
    }
    printf "\n%-34s %6s %9s %9s  %s\n", "ratios (within a round)", "N", "min", "median", "target"
    for (i = 1; i <= count; i++) {
        n = list[i]
        figure("merge", "lcov", n)
        printf "%-34s %6d %9.3f %9.3f  %s\n", "-merge / lcov -a", n, mn, md, "<= 0.5"
        figure("merge", "xmllint", n)
        printf "%-34s %6d %9.3f %9.3f  %s\n", "-merge / xmllint floor", n, mn, md, "<= 1.5"
        figure("merge", "profdata", n)
        printf "%-34s %6d %9.3f %9.3f  %s\n", "-merge / llvm-profdata (record)", n, mn, md, ""
    }
    printf "\n%-34s %6s %9s %9s  %s\n", "seconds per folder", "N", "min", "median", "target"
    for (i = 1; i <= count; i++) {
        n = list[i]
        figure("merge", "", n, n)
        printf "%-34s %6d %9.4f %9.4f  %s\n", "annotool -merge", n, mn, md, "linear: the same for every N"
        if (i == 1) first = md
        if (i == count && count > 1)
            last = sprintf("%-34s %6s %9s %9.2f  %s\n", "-merge per folder, N=" n " / N=" list[1], "", "",
                md / first, "linear: about 1")
        figure("lcov", "", n, n)
        printf "%-34s %6d %9.4f %9.4f\n", "lcov -a", n, mn, md
    }
    printf "%s", last
}' "$work/times"
[ -n "${KEEP:-}" ] && echo "work folder: $work"
exit "$status"
