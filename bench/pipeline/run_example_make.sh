#!/bin/sh
# Annotates the units of the shipped example (examples/tank) the way a user's build does, under
# make -j, and counts how often the compiler probes ran. A native gcc stand-in on PATH logs every
# compile it is asked for and hands it to the real gcc; the probes are told apart by their
# options (-Wp,-v: include folders, -dM: macro table, -o targetconf: target configuration).
# Per round, in a fresh base folder:
#   build 1: make -j3; the first unit probes, the two others should take its results;
#   build 2: the originals restored, make -j2 -k started from another make (other MAKEFLAGS and
#            MAKELEVEL); every unit should take the results of build 1.
# It prints the probe runs and the time of each build, then min and median over the rounds, and
# ends with status 1 when a build probed more often than that.
#
# Usage: run_example_make.sh [program folder] [rounds]
#   program folder: annotool with its sibling tools and goalgen (default: build/bin)
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
BIN=${1:-"$REPO/build/bin"}
ROUNDS=${2:-3}
BIN=$(cd "$BIN" && pwd)
UNITS="filter monitor control"

REAL_GCC=$(command -v gcc)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/goalcov-make-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# The stand-in is a native program: a compiler that is a script is probed for every unit.
mkdir -p "$WORK/tools"
cat > "$WORK/gcc-log.c" <<'EOF'
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* log = getenv("BENCH_GCC_LOG");
    const char* gcc = getenv("BENCH_REAL_GCC");
    if (gcc == NULL) {
        return 127;
    }
    if (log != NULL) {
        size_t size = 2;
        for (int i = 1; i < argc; ++i) {
            size += strlen(argv[i]) + 1;
        }
        char* line = malloc(size);
        if (line == NULL) {
            return 1;
        }
        line[0] = '\0';
        for (int i = 1; i < argc; ++i) {
            strcat(line, i > 1 ? " " : "");
            strcat(line, argv[i]);
        }
        strcat(line, "\n");
        const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (fd < 0 || write(fd, line, strlen(line)) < 0) {
            return 1;
        }
        close(fd);
        free(line);
    }
    argv[0] = (char*)gcc;
    execv(gcc, argv);
    return 127;
}
EOF
"$REAL_GCC" -O1 -o "$WORK/tools/gcc" "$WORK/gcc-log.c"
BENCH_GCC_LOG="$WORK/gcc-runs.txt"
BENCH_REAL_GCC=$REAL_GCC
PATH="$WORK/tools:$PATH"
export BENCH_GCC_LOG BENCH_REAL_GCC PATH

# A word for the shell in single quotes, with the dollar signs doubled for make.
word() { printf "'%s'" "$(printf '%s' "$1" | sed -e "s/'/'\\\\''/g" -e 's/\$/$$/g')"; }

now() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# count KIND: the compiler runs of that probe in the log since it was emptied.
count() {
    case "$1" in
        include) grep -c -e '-Wp,-v' "$BENCH_GCC_LOG" || true ;;
        macros) grep -c -e '-dM' "$BENCH_GCC_LOG" || true ;;
        target) grep -c -e '-o targetconf' "$BENCH_GCC_LOG" || true ;;
    esac
}

# build NAME EXPECTED COMMAND...: runs the build, prints its probe runs and time, records them;
# fails when a probe ran more than EXPECTED times.
FAILED=0
build() {
    name=$1
    expected=$2
    shift 2
    : > "$BENCH_GCC_LOG"
    start=$(now)
    if ! "$@" > "$WORK/make.log" 2>&1; then
        echo "$name failed:" >&2
        cat "$WORK/make.log" "$base"/logs/*.log >&2 2>/dev/null || true
        exit 1
    fi
    ms=$(( ($(now) - start) / 1000000 ))
    include=$(count include)
    macros=$(count macros)
    target=$(count target)
    echo "$ms" >> "$WORK/times.$name"
    echo "$include $macros $target" >> "$WORK/runs.$name"
    line="  $name: probe runs include $include, macro table $macros, target configuration $target; ${ms}ms"
    for n in $include $macros $target; do
        if [ "$n" -gt "$expected" ]; then
            line="$line  (more than $expected)"
            FAILED=1
            break
        fi
    done
    echo "$line"
}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
round=1
while [ "$round" -le "$ROUNDS" ]; do
    base="$WORK/round$round"
    mkdir -p "$base/logs"
    cp -R "$REPO/examples/tank/." "$base/"
    {
        printf 'UNITS = %s\n' "$UNITS"
        printf 'all: $(UNITS:%%=logs/%%.done)\n'
        printf 'logs/%%.done:\n'
        printf '\t%s %s -codecov gcc -O1 %s -c %s/src/$*.c > logs/$*.log 2>&1\n' \
            "$(word "$BIN/annotool")" "$(word "$base")" "$(word "-I$base/src")" "$(word "$base")"
        printf '\ttouch $@\n'
    } > "$base/Makefile"
    printf 'all:\n\t$(MAKE) -C %s -j2 -k\n' "$(word "$base")" > "$WORK/outer.mk"

    echo "round $round:"
    build first 1 make -C "$base" -j3
    for unit in $UNITS; do
        mv "$base/src/$unit.c.bak" "$base/src/$unit.c"
        rm "$base/logs/$unit.done"
    done
    build again 0 make -f "$WORK/outer.mk"
    round=$((round + 1))
done

# summary NAME TEXT: min and median of the build times.
summary() {
    echo "$2: probe runs (include, macro table, target configuration) per round: $(tr '\n' ';' < "$WORK/runs.$1")" \
        "time min $(sort -g "$WORK/times.$1" | head -n 1)ms median $(median < "$WORK/times.$1")ms"
}
echo "$ROUNDS rounds, 3 units each (load average at end: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)):"
summary first "build 1, fresh base folder"
summary again "build 2, probes kept"
exit "$FAILED"
