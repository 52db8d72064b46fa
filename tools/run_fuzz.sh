#!/bin/sh
# Builds the fuzz targets with clang in build-fuzz and runs each for SECONDS (20 when not given),
# seeded from the test fixtures and tests/fuzz/corpus. Fails on the first finding; its input is
# kept as build-fuzz/fuzz/findings/<target>-crash-..., the log in build-fuzz/fuzz/logs.
#   tools/run_fuzz.sh [SECONDS [TARGET ...]]   (TARGET without the fuzz_ prefix, e.g. reportgen_dump)
# FUZZ_PARALLEL sets how many targets run at once (default: half the cores, at most 4).
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SECONDS_EACH=${1:-20}
[ $# -gt 0 ] && shift
TARGETS=${*:-"reportgen_dump reportgen_mapping reportgen_databank errorlib_exit_config goalgen_annotation annotool_settings annotool_options"}
CORES=$(nproc 2>/dev/null || echo 2)
PARALLEL=${FUZZ_PARALLEL:-$(( CORES / 2 > 4 ? 4 : (CORES / 2 < 1 ? 1 : CORES / 2) ))}
JOBS=$(( CORES > 3 ? 3 : CORES ))

# Line tables only, enough for the stack trace of a finding; lld links in half of ld's time.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGOALCOV_FUZZ=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld >/dev/null
cmake --build build-fuzz -j "$JOBS" --target goalcov_fuzz >/dev/null
OUT=$ROOT/build-fuzz/fuzz
mkdir -p "$OUT/logs" "$OUT/findings"

AD_NS=$(sed -n 's/^#define GOALCOV_ANALYSIS_DATABANK_NAMESPACE_URI "\(.*\)"$/\1/p' common/goalcov/xml_namespaces.h)

# The fixtures a target starts from, copied into its seed folder; a missing one ends the run.
put() {
  [ -f "$1" ] || { echo "fuzz seed missing: $1"; exit 1; }
  cp "$1" "$2"
}
seed() {
  name=$1
  dir=$2
  case $name in
    reportgen_dump) put tests/reportgen/cases/coverage.txt "$dir/reportgen"; put tests/annotool/report/cases/coverage.txt "$dir/report" ;;
    reportgen_mapping) put tests/reportgen/cases/zocinfo.txt "$dir/reportgen"; put tests/annotool/report/cases/zocinfo.txt "$dir/report" ;;
    reportgen_databank)
      put tests/reportgen/cases/databank.xml "$dir/reportgen"
      put tests/annotool/report/cases/GlobalAnaDBDesc.xml "$dir/report"
      sed -i "s|@AD_NS@|$AD_NS|g" "$dir/reportgen" "$dir/report" ;;
    goalgen_annotation)
      for case in tests/goalgen/cases/*/; do
        put "$case/AnnoInfo.xml" "$dir/annotation"
        put "$case/ModelAnalysis.xml" "$dir/model"
        { cat "$dir/annotation"; printf '\0'; cat "$dir/model"; } >"$dir/$(basename "$case")"
        rm "$dir/annotation" "$dir/model"
      done ;;
    annotool_settings)
      put tests/annotool/pipeline/fixtures/ODCodeAnnotation.xml "$dir/pipeline"
      put examples/tank/ODCodeAnnotation.xml "$dir/tank" ;;
    annotool_options) put tests/annotool/pipeline/fixtures/options.xml "$dir/pipeline" ;;
  esac
  if [ -d "tests/fuzz/corpus/$name" ]; then
    cp tests/fuzz/corpus/"$name"/* "$dir/"
  fi
}

# A dictionary of the names the target's readers look for (string literals of their sources) and
# the XML syntax, so that mutations can put whole names where the readers compare them.
dictionary() {
  name=$1
  case $name in
    reportgen_databank) sources="reportgen/AnaDBDesc.cpp reportgen/AttributeNames.cpp reportgen/Goal.cpp reportgen/TestcaseKinds.cpp" ;;
    errorlib_exit_config) sources=support/errorlib/shared/message/errorlib_codes.cpp ;;
    goalgen_annotation) sources="goalgen/goal_definition_annotation.cpp goalgen/goal_definition_databank.cpp" ;;
    annotool_settings) sources="annotool/pipeline/CodeCoverageSettings.cpp annotool/pipeline/OptionsFile.cpp" ;;
    annotool_options) sources=annotool/pipeline/OptionsFile.cpp ;;
    *) return 0 ;;
  esac
  grep -oh '"[A-Za-z_:][A-Za-z0-9_:.]*"' $sources | grep -v '\.h"$' | sort -u
  case $name in
    reportgen_databank|goalgen_annotation|annotool_*)
      sed -n 's/^#define GOALCOV_[A-Z_]*_URI \("[^"]*"\)$/\1/p' common/goalcov/xml_namespaces.h
      printf '%s\n' '"<"' '"</"' '"/>"' '">"' '"=\""' '"xmlns:"' '"<?xml version=\"1.0\"?>"' '"&lt;"' '"&#"' ;;
  esac
}

# Runs one target; the grown corpus stays in build-fuzz/fuzz/corpus for the next run.
run_one() {
  name=$1
  seeds=$OUT/seeds/$name
  rm -rf "$seeds"
  mkdir -p "$seeds" "$OUT/corpus/$name"
  seed "$name" "$seeds"
  dict=$OUT/seeds/$name.dict
  dictionary "$name" >"$dict"
  [ -s "$dict" ] && dict_option=-dict=$dict || dict_option=
  # goalgen's designed exits leave their half-built run behind: no leak to look for there.
  [ "$name" = goalgen_annotation ] && leak_option=-detect_leaks=0 || leak_option=
  log=$OUT/logs/$name.log
  if (cd "$OUT" && "./fuzz_$name" -max_total_time="$SECONDS_EACH" -timeout=20 -close_fd_mask=3 \
        -print_final_stats=1 $dict_option $leak_option -artifact_prefix="$OUT/findings/$name-" \
        "$OUT/corpus/$name" "$seeds") >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "fuzz_$name: ${SECONDS_EACH}s, $runs runs, $rate exec/s, no finding"
  else
    echo "fuzz_$name: FINDING (log $log)"
    grep -E "ERROR|SUMMARY|Test unit written|runtime error" "$log" | head -20
    return 1
  fi
}

failed=0
passed_count=0
failed_count=0
set -- $TARGETS
while [ $# -gt 0 ]; do
  pids=""
  n=0
  while [ $# -gt 0 ] && [ $n -lt "$PARALLEL" ]; do
    run_one "$1" &
    pids="$pids $!"
    n=$((n + 1))
    shift
  done
  for pid in $pids; do
    if wait "$pid"; then
      passed_count=$((passed_count + 1))
    else
      failed=1
      failed_count=$((failed_count + 1))
    fi
  done
done
echo "fuzz: $passed_count passed, $failed_count failed"
exit $failed
