#!/bin/sh
# Benchmark of annotool -merge: 2, 8 and 32 generated report folders of 50,000 goals and 1,000,000
# dump lines each (half of the items shared between the folders), beside `lcov -a` on tracefiles
# of the same number of lines and files, measured in the same run. Prints every round's wall time
# and peak memory, then the minimum and median per size and the ratios.
#
#   bench/merge/run_bench.sh [build folder] [work folder]
#
# The build folder (default build-merge-bench) is configured as Release and only the programs the
# merge runs are built. The work folder (default a new one under /tmp; about 1.3 GB for 32 folders)
# is removed at the end unless KEEP=1. annotool runs its report scripts with stand-ins that do
# nothing, so the figures are those of the merge itself, as lcov's are; FULL=1 adds one round per
# size with the real reportgen, srchtml and xsltproc. ROUNDS (default 3) sets the merge rounds per
# size, LCOV_ROUNDS (default 1: lcov -a on 32 folders takes half an hour) those of lcov, SIZES
# (default "2 8 32"), GOALS and LINES the sizes. lcov is installed from Debian when missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-merge-bench}
work=${2:-$(mktemp -d /tmp/merge_bench_XXXXXX)}
mkdir -p "$work"
case $build in /*) ;; *) build=$PWD/$build ;; esac
work=$(cd "$work" && pwd)
rounds=${ROUNDS:-3}
lcov_rounds=${LCOV_ROUNDS:-1}
sizes=${SIZES:-"2 8 32"}
goals=${GOALS:-50000}
lines=${LINES:-1000000}

if ! command -v lcov >/dev/null 2>&1; then
  echo "== installing lcov"
  if [ "$(id -u)" = 0 ]; then apt-get install -y lcov >/dev/null; else sudo apt-get install -y lcov >/dev/null; fi
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGOALCOV_TESTS=OFF >/dev/null
cmake --build "$build" -j3 --target annotool reportgen srchtml >/dev/null
g++ -O2 -std=c++17 -I"$root/common" -o "$work/make_folders" "$here/make_folders.cpp"
g++ -O2 -std=c++17 -o "$work/measure" "$root/bench/reportgen/measure.cpp"

largest=0
for n in $sizes; do [ "$n" -gt "$largest" ] && largest=$n; done
echo "== generating $largest report folders and tracefiles in $work"
"$work/make_folders" "$work" "$largest" "$goals" "$lines"
echo "one folder: $(du -sh "$work/run00" | cut -f1), coverage.txt $(wc -l <"$work/run00/coverage.txt") lines;" \
  "one tracefile: $(wc -l <"$work/run00.info") lines"

# Stand-ins for the report programs: the merge writes and runs the scripts, they do nothing.
stubs="$work/stubs"
mkdir -p "$stubs/ReportGeneration"
ln -sf "$build/bin/annotool" "$stubs/annotool"
for program in reportgen srchtml xsltproc; do
  printf '#!/bin/sh\nexit 0\n' >"$stubs/$program"
  chmod 755 "$stubs/$program"
done

log="$work/timings.txt"
: >"$log"
cd "$work"
for n in $sizes; do
  options="$work/options$n.xml"
  tracefiles=""
  {
    echo "<MergeOptions><MergeCoverageInformation>"
    i=0
    while [ "$i" -lt "$n" ]; do
      name=$(printf 'run%02d' "$i")
      echo "<File absolute_path=\"$work/$name/ODCodeAnnotation.xml\"/>"
      tracefiles="$tracefiles -a $work/$name.info"
      i=$((i + 1))
    done
    echo "</MergeCoverageInformation></MergeOptions>"
  } >"$options"
  cat "$work"/run*/coverage.txt "$work"/run*.info >/dev/null  # the same warm page cache for both
  r=1
  while [ "$r" -le "$rounds" ]; do
    rm -rf "$work/merged"
    mkdir "$work/merged"
    PATH="$stubs:$PATH" ./measure "merge$n" "$stubs/annotool" "$work/merged" -merge "$options" EN \
      >/dev/null 2>>"$log.err" || true
    if [ "$r" -le "$lcov_rounds" ]; then
      # shellcheck disable=SC2086
      ./measure "lcov$n" lcov -q $tracefiles -o "$work/lcov$n.info" >/dev/null 2>>"$log.err" || true
    fi
    r=$((r + 1))
  done
  grep -h "^merge$n \|^lcov$n " "$log.err" | tail -n $((rounds + (lcov_rounds < rounds ? lcov_rounds : rounds))) |
    tee -a "$log"
  [ "$(wc -l <"$work/merged/tmp/coverage.txt")" -eq $((n * lines)) ] ||
    { echo "merge$n: the merged dump has not $((n * lines)) lines" >&2; exit 1; }
  if [ "${FULL:-0}" = 1 ]; then
    rm -rf "$work/merged"
    mkdir "$work/merged"
    ./measure "full$n" "$build/bin/annotool" "$work/merged" -merge "$options" EN >/dev/null 2>>"$log.err" || true
    grep -h "^full$n " "$log.err" | tail -n 1 | tee -a "$log"
  fi
done

echo "== minimum and median wall time (s), peak memory (KiB, largest round)"
awk '
  { label = $1; sub(/[0-9]+$/, "", label); size = substr($1, length(label) + 1)
    t[$1, ++count[$1]] = $2; if ($5 > peak[$1]) peak[$1] = $5; key[$1] = 1 }
  END {
    for (k in key) {
      n = count[k]
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (t[k, j] < t[k, i]) { x = t[k, i]; t[k, i] = t[k, j]; t[k, j] = x }
      median[k] = n % 2 ? t[k, (n + 1) / 2] : (t[k, n / 2] + t[k, n / 2 + 1]) / 2
      printf "%-8s rounds %d  min %7.2f  median %7.2f  peak %9d\n", k, n, t[k, 1], median[k], peak[k]
      minimum[k] = t[k, 1]
    }
    if (("merge2" in minimum) && ("merge32" in minimum))
      printf "merge32 / merge2 (median): %.1f x (linear input growth: 16 x)\n", median["merge32"] / median["merge2"]
    for (k in key) if (k ~ /^merge/) { l = k; sub(/^merge/, "lcov", l)
      if (l in median) printf "%s / %s (median): %.2f\n", k, l, median[k] / median[l] }
  }' "$log" | sort
cd /
[ "${KEEP:-0}" = 1 ] || rm -rf "$work"
