#!/bin/sh
# Runs the main job on the shipped example, from source to HTML report: installs what is missing,
# builds, copies examples/tank into a fresh base folder, annotates each unit as the test add-on
# would, builds and runs the test application, runs the report scripts and prints a summary.
#
#   sh tools/run_example.sh [--bin-dir DIR] [--out DIR]
#
#   --bin-dir DIR  use the programs already built in DIR (no install, no build)
#   --out DIR      base folder of the run (default: out/example); it is replaced when an earlier
#                  run of this script made it, and refused when it holds anything else
set -e
repo=$(cd "$(dirname "$0")/.." && pwd)
bin_dir=""
base="$repo/out/example"
while [ $# -gt 0 ]; do
  case "$1" in
    --bin-dir) [ $# -ge 2 ] || { echo "run_example: --bin-dir needs a folder" >&2; exit 2; }
               bin_dir=$2; shift 2 ;;
    --out)     [ $# -ge 2 ] || { echo "run_example: --out needs a folder" >&2; exit 2; }
               base=$2; shift 2 ;;
    *) echo "usage: sh tools/run_example.sh [--bin-dir DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done

step() { printf '\n== %s\n' "$*"; }
fail() { printf '\nrun_example: FAILED: %s\n' "$*" >&2; exit 1; }
# Shows the end of a log file on standard error, for the failure message that follows.
show_log() {
  [ -f "$1" ] || return 0
  echo "---- last lines of $1:" >&2
  tail -n 25 "$1" >&2
  echo "----" >&2
}

units="filter monitor control"
marker=".goalcov-example"

if [ -z "$bin_dir" ]; then
  step "Installing missing packages"
  sh "$repo/tools/install_deps.sh" || fail "tools/install_deps.sh could not install the packages"
  step "Building the programs in $repo/build"
  jobs=$(nproc 2>/dev/null || echo 2)
  log="$repo/build/run_example_build.log"
  mkdir -p "$repo/build"
  { cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build "$repo/build" -j "$jobs" --target annotool goalgen reportgen srcscan srcweave srcmap srchtml; } \
    >"$log" 2>&1 || { show_log "$log"; fail "the build failed (full log: $log)"; }
  bin_dir="$repo/build/bin"
fi
bin_dir=$(cd "$bin_dir" 2>/dev/null && pwd) || fail "program folder $bin_dir does not exist"
for program in annotool goalgen reportgen srcscan srcweave srcmap srchtml; do
  [ -x "$bin_dir/$program" ] || fail "$program is missing in $bin_dir; build the project first"
done
for tool in gcc xsltproc; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (sh tools/install_deps.sh installs it)"
done

step "Copying the example into the base folder $base"
if [ -e "$base" ]; then
  if [ -f "$base/$marker" ]; then
    rm -rf "$base" || fail "cannot remove the earlier example run in $base"
  elif [ -d "$base" ] && [ -z "$(ls -A "$base")" ]; then
    :
  else
    fail "$base exists and was not made by this script; give another folder with --out"
  fi
fi
mkdir -p "$base" || fail "cannot create $base"
base=$(cd "$base" && pwd)
: >"$base/$marker"
cp -R "$repo/examples/tank/." "$base/" || fail "cannot copy examples/tank into $base"
mkdir -p "$base/logs" "$base/obj"

stamp="$base/logs/.annotool_start"
step "Annotating the units (annotool B -codecov <compile command words> S)"
# Every C file of the project, as the test add-on does; the settings say which are measured.
for unit in $units test/tank_tests; do
  case "$unit" in
    */*) source="$base/$unit.c" ;;
    *) source="$base/src/$unit.c" ;;
  esac
  name=$(basename "$unit")
  log="$base/logs/annotate_$name.txt"
  # the words of the file's compile command, without the file itself
  echo "annotool \"$base\" -codecov gcc -O1 -I\"$base/src\" -c \"$source\""
  : >"$stamp"
  if ! (cd "$base" && "$bin_dir/annotool" "$base" -codecov gcc -O1 -I"$base/src" -c "$source") >"$log" 2>&1; then
    show_log "$log"
    # annotool names no child output when a child fails: show the newest one of this run
    # shellcheck disable=SC2012
    latest=$(ls -t "$base"/tmp/out*.txt 2>/dev/null | head -n 1)
    if [ -n "$latest" ] && [ -n "$(find "$latest" -newer "$stamp")" ]; then
      show_log "$latest"
    fi
    fail "annotool could not annotate $source (log: $log)"
  fi
done
for unit in $units; do
  [ -f "$base/src/$unit.c.bak" ] || fail "annotool left src/$unit.c unannotated (no src/$unit.c.bak)"
done
if [ -e "$base/test/tank_tests.c.bak" ]; then
  fail "annotool annotated test/tank_tests.c, which the settings exclude"
fi
echo "annotated: src/filter.c src/monitor.c src/control.c (originals kept as *.c.bak); test/tank_tests.c left as it is"

step "Building the test application with gcc"
log="$base/logs/build.txt"
: >"$log"
for source in src/filter.c src/monitor.c src/control.c test/tank_tests.c; do
  object="obj/$(basename "$source" .c).o"
  echo "gcc -O1 -I src -c $source -o $object"
  (cd "$base" && gcc -O1 -I src -c "$source" -o "$object") >>"$log" 2>&1 ||
    { show_log "$log"; fail "gcc could not compile $source (log: $log)"; }
done
(cd "$base" && gcc -o tank_tests obj/filter.o obj/monitor.o obj/control.o obj/tank_tests.o) >>"$log" 2>&1 ||
  { show_log "$log"; fail "gcc could not link the test application (log: $log)"; }

step "Running the test application in the base folder"
(cd "$base" && ./tank_tests) || fail "the test application reported failed test cases or could not write its files"
[ -s "$base/coverage.txt" ] || fail "the test run left no coverage dump $base/coverage.txt"
[ -s "$base/zocinfo.txt" ] || fail "the test run left no test-case mapping $base/zocinfo.txt"
echo "coverage dump: $base/coverage.txt ($(wc -l <"$base/coverage.txt") lines)"
echo "test-case mapping: $base/zocinfo.txt"

step "Running the report scripts"
tmp="$base/tmp"
for script in call8_covreportxml call10_srchtml call11_xml2html; do
  case "$script" in
    call8_covreportxml) out="$tmp/out8_covreportxml.txt" ;;
    call10_srchtml) out="$tmp/out10_sht.txt" ;;
    call11_xml2html) out="$tmp/out11_xml2html.txt" ;;
  esac
  [ -f "$tmp/$script.sh" ] || fail "annotool wrote no $tmp/$script.sh"
  echo "sh $tmp/$script.sh"
  (cd "$base" && sh "$tmp/$script.sh") || { show_log "$out"; fail "$script.sh failed (output: $out)"; }
done
report="$tmp/CovReport.xml"
html="$tmp/covreport/CovReportWithLinks.html"
[ -s "$report" ] || fail "reportgen wrote no $report"
[ -s "$html" ] || fail "no HTML report $html"

step "Coverage of the tank example"
xsltproc --nonet "$repo/examples/coverage_summary.xsl" "$report" || fail "cannot read $report"
echo
echo "analysis report: $report"
echo "HTML report:     $html"
