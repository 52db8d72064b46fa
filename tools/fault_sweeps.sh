#!/bin/sh
# Tries the -codecov road under faults and checks that nothing is lost.
#
# Builds a project of UNITS generated C units, annotates all but the last, and keeps that state.
# Then the last unit is annotated again and again from that state, each time under one kind of
# fault:
#   kill    SIGKILL at the K-th rename, then at the K-th write, of annotool and each child it starts
#   enospc  "no space left on device" at the K-th write of each process
#   tmpfs   the base folder on a tmpfs that is filled up to FREE bytes, FREE falling in 32 KiB steps
#   eio     an I/O error (EIO) at the K-th fsync, then at the K-th close, then at the K-th write of
#           each process, on the last unit but one, after which the last unit is annotated, so
#           that what a failed run leaves is seen by the next unit
# After each trial it takes the road the README gives a user (restore S from S.bak when the run
# failed after S was replaced, then annotate the unit again without the fault) and checks:
#   - S is either the original or the complete annotated file, and S.bak, where there is one, is
#     the original;
#   - a run that ended 0 left the unit completely annotated (no failure reported as success);
#   - the report of a coverage dump that reaches every goal equals the report of a run without
#     faults (apart from goal and subsystem numbers): no earlier unit's data lost or counted twice;
#   - no temporary file of a program is left behind once the unit has been annotated again.
# A kill also happens once in the middle of the project (MIDDLE trials), after which the remaining
# units are annotated, so the records a killed run leaves are seen by later units.
# The again sweep annotates a unit a second time (its source put back from S.bak), the last unit
# and one in the middle of the global files, under kills at every rename and at about 60 writes,
# ENOSPC at about 60 writes, and kills and EIO at about 30 positioned writes and 30 in-kernel copies
# (the in-place change of the global files); its report is compared with that of a second
# annotation without faults.
#
# Needs strace, and root for the tmpfs sweep (skipped otherwise).
#
# Usage: sh tools/fault_sweeps.sh [program folder] [units] [sweeps...]
#   program folder: annotool with its sibling tools (default: build/bin)
#   units: number of units of the project (default 32)
#   sweeps: any of kill enospc tmpfs eio middle again (default: all)
# Prints one line per sweep: trials, failures, and each failure's trial and reason.
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
BIN=$(cd "${1:-$HERE/../build/bin}" && pwd)
UNITS=${2:-32}
shift 2 2>/dev/null || shift $#
SWEEPS=${*:-kill enospc tmpfs eio middle again}
FUNCTIONS=10
command -v strace >/dev/null 2>&1 || { echo "fault_sweeps: strace is needed" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/goalcov-sweeps-XXXXXX")
MOUNT="$WORK/trial"
BASE="$MOUNT/base"
LOG="$WORK/annotool.log"
cleanup() {
    mountpoint -q "$MOUNT" 2>/dev/null && umount "$MOUNT"
    rm -rf "$WORK"
}
[ -n "${KEEP:-}" ] || trap cleanup EXIT

# make_project BASE: settings and UNITS original sources.
make_project() {
    mkdir -p "$1/src"
    {
        echo '<?xml version="1.0"?>'
        echo '<ODCodeAnnotation>'
        echo '  <Environment name="Linux"/>'
        echo '  <FileList>'
        i=1
        while [ "$i" -le "$UNITS" ]; do
            echo "    <File relative_path=\"src\" tu_name=\"unit$i.c\" translation_unit=\"yes\" annotate=\"yes\" tu_eval_function=\"unit${i}_eval\" language=\"C\"/>"
            i=$((i + 1))
        done
        echo '  </FileList>'
        echo '</ODCodeAnnotation>'
    } > "$1/ODCodeAnnotation.xml"
    i=1
    while [ "$i" -le "$UNITS" ]; do
        awk -v unit="$i" -v count="$FUNCTIONS" 'BEGIN {
            for (f = 0; f < count; f++) {
                printf "int u%d_f%d(int x)\n{\n    if (x > %d) {\n        x = x + 1;\n    } else {\n        x = x - 1;\n    }\n    return x;\n}\n\n", unit, f, f
            }
        }' > "$1/src/unit$i.c"
        i=$((i + 1))
    done
}

# annotate BASE UNIT [strace options...]: annotool -codecov for one unit; prints nothing, returns
# annotool's status.
annotate() {
    base=$1
    unit=$2
    shift 2
    if [ $# -gt 0 ]; then
        strace -f -qq -o /dev/null "$@" \
            "$BIN/annotool" "$base" -codecov gcc -c "$base/src/unit$unit.c" > "$LOG" 2>&1
    else
        "$BIN/annotool" "$base" -codecov gcc -c "$base/src/unit$unit.c" > "$LOG" 2>&1
    fi
}

# report_signature BASE: the report of a dump that reaches every goal, with goal, item and
# subsystem numbers taken out (a unit annotated again after a failed run may get new numbers).
report_signature() {
    next=$(cat "$1/tmp/GDInfo.txt")
    awk -v n="$next" 'BEGIN { for (i = 1; i < n; i++) printf "QEV_G%d 1 1\n", i }' > "$1/coverage.txt"
    echo "TESTCASE all 1" > "$1/zocinfo.txt"
    sh "$1/tmp/call8_covreportxml.sh" || return 1
    sed -E 's/ (id|uid|identifier)="[^"]*"//g; s/"ss[0-9]+"/"ss"/g; s#'"$1"'#BASE#g' "$1/tmp/CovReport.xml"
}

# same_annotation FILE REFERENCE: FILE is the whole annotated unit, perhaps with other goal
# numbers than REFERENCE (a unit annotated again after a failed run can get new ones).
same_annotation() {
    sed -E 's/[0-9]+/N/g' "$1" > "$WORK/a.norm"
    sed -E 's/[0-9]+/N/g' "$2" > "$WORK/b.norm"
    cmp -s "$WORK/a.norm" "$WORK/b.norm"
}

# leftovers BASE: temporary files the programs left in the temp folder or beside the sources.
leftovers() {
    find "$1/tmp" "$1/src" -maxdepth 1 -name '*.tmp??????' | wc -l
}

# Every run uses the same base folder path, so that the probes of the first units are reused as
# in a real build and the stored paths are the same in every trial.
echo "building the project of $UNITS units in $WORK"
make_project "$BASE"
cp -R "$BASE/src" "$WORK/originals"
PENULT=$((UNITS - 1))
i=1
while [ "$i" -lt "$UNITS" ]; do
    # The state before the last unit but one, for the trials whose next unit runs afterwards.
    [ "$i" -ne "$PENULT" ] || cp -a "$BASE" "$WORK/before_penult"
    annotate "$BASE" "$i" || { echo "unit $i failed without a fault:" >&2; cat "$LOG" >&2; exit 1; }
    i=$((i + 1))
done
# The state before the last unit, for every trial.
cp -a "$BASE" "$WORK/before_last"
annotate "$BASE" "$UNITS" || { echo "unit $UNITS failed without a fault" >&2; exit 1; }
cp -R "$BASE/src" "$WORK/annotated"
report_signature "$BASE" > "$WORK/expected.sig"
cp -a "$BASE" "$WORK/after_last"

# restore STATE: the base folder as it was in STATE.
restore() {
    rm -rf "$BASE"
    cp -a "$1" "$BASE"
}

# count_calls SYSCALL [STATE UNIT]: the largest number of calls of SYSCALL made by one process of
# the run of UNIT (default the last) from STATE (default the state before the last unit), the
# range a sweep covers. A unit annotated in STATE is annotated again from its original source.
count_calls() {
    restore "${2:-$WORK/before_last}"
    counted=${3:-$UNITS}
    [ ! -e "$BASE/src/unit$counted.c.bak" ] || cp "$BASE/src/unit$counted.c.bak" "$BASE/src/unit$counted.c"
    strace -f -qq -e trace="$1" -o "$WORK/count.trace" \
        "$BIN/annotool" "$BASE" -codecov gcc -c "$BASE/src/unit$counted.c" > /dev/null 2>&1 || true
    awk '{ n[$1]++ } END { m = 0; for (p in n) if (n[p] > m) m = n[p]; print m }' "$WORK/count.trace"
}

TRIALS=0
FAILURES=0
REASONS=""
fail_trial() {
    FAILURES=$((FAILURES + 1))
    REASONS="$REASONS
  trial $1: $2"
}

# check_trial NAME BASE STATUS UNIT: the user's recovery road and the checks above, for the unit
# that ran under the fault; later units (UNIT+1 .. LAST, default UNITS) are annotated afterwards,
# and the report is compared with EXPECTED (default that of the run without faults).
check_trial() {
    name=$1
    base=$2
    status=$3
    unit=$4
    TRIALS=$((TRIALS + 1))
    source="$base/src/unit$unit.c"
    original="$WORK/originals/unit$unit.c"
    if [ -e "$source.bak" ] && ! cmp -s "$source.bak" "$original"; then
        fail_trial "$name" "S.bak is not the original ($(wc -c < "$source.bak") bytes)"
        return
    fi
    if cmp -s "$source" "$original"; then
        annotated=0
    elif ! same_annotation "$source" "$WORK/annotated/unit$unit.c"; then
        fail_trial "$name" "S is neither the original nor the whole annotated file (status $status)"
        return
    elif [ ! -e "$source.bak" ]; then
        fail_trial "$name" "S was changed and there is no S.bak"
        return
    else
        annotated=1
    fi
    if [ "$status" -ne 0 ]; then
        if [ "$annotated" -eq 1 ]; then
            cp "$source.bak" "$source"
        fi
        if ! annotate "$base" "$unit"; then
            fail_trial "$name" "annotating the unit again failed: $(tail -n 3 "$LOG" | tr '\n' ' ')"
            return
        fi
    elif [ "$annotated" -eq 0 ]; then
        fail_trial "$name" "ended 0 and left S as it was"
        return
    fi
    next=$((unit + 1))
    while [ "$next" -le "${LAST:-$UNITS}" ]; do
        if ! annotate "$base" "$next"; then
            fail_trial "$name" "unit $next failed after the trial: $(tail -n 3 "$LOG" | tr '\n' ' ')"
            return
        fi
        next=$((next + 1))
    done
    left=$(leftovers "$base")
    if [ "$left" -ne 0 ]; then
        fail_trial "$name" "$left temporary files left"
    fi
    if ! report_signature "$base" > "$WORK/trial.sig" 2>/dev/null; then
        fail_trial "$name" "the report could not be made: $(head -n 3 "$base/tmp/out8_covreportxml.txt" | tr '\n' ' ')"
        return
    fi
    if ! cmp -s "$WORK/trial.sig" "${EXPECTED:-$WORK/expected.sig}"; then
        fail_trial "$name" "the report differs from the run without faults"
    fi
}

# trial_from STATE UNIT NAME [strace options...]: one trial on UNIT, from STATE, the state before
# it; the later units follow.
trial_from() {
    state=$1
    trial_unit=$2
    name=$3
    shift 3
    restore "$state"
    status=0
    annotate "$BASE" "$trial_unit" "$@" || status=$?
    check_trial "$name" "$BASE" "$status" "$trial_unit"
}

# trial NAME [strace options...]: one trial on the last unit, from the state before it.
trial() {
    trial_from "$WORK/before_last" "$UNITS" "$@"
}

summary() {
    echo "$1: $TRIALS trials, $FAILURES failures$REASONS"
    TRIALS=0
    FAILURES=0
    REASONS=""
}

for sweep in $SWEEPS; do
    case "$sweep" in
    kill)
        renames=$(count_calls rename)
        k=1
        while [ "$k" -le "$renames" ]; do
            trial "rename $k" -e inject=rename:signal=SIGKILL:when="$k"
            k=$((k + 1))
        done
        writes=$(count_calls write)
        step=$(( (writes + 59) / 60 ))  # about 60 trials
        k=1
        while [ "$k" -le "$writes" ]; do
            trial "write $k" -e inject=write:signal=SIGKILL:when="$k"
            k=$((k + step))
        done
        summary "kill at every rename ($renames) and every ${step}th write (of $writes) of each process"
        ;;
    enospc)
        writes=$(count_calls write)
        k=1
        while [ "$k" -le "$writes" ]; do
            trial "write $k" -e inject=write:error=ENOSPC:when="$k"
            k=$((k + 1))
        done
        summary "ENOSPC at every write ($writes) of each process"
        ;;
    tmpfs)
        if [ "$(id -u)" -ne 0 ]; then
            echo "tmpfs: skipped (needs root)"
            continue
        fi
        need=$(du -sk "$WORK/before_last" | cut -f1)
        used=$(du -sk "$WORK/after_last" | cut -f1)
        growth=$(( used - need + 2048 ))
        top=$(( growth * 2 ))
        rm -rf "$MOUNT"
        mkdir -p "$MOUNT"
        mount -t tmpfs -o size="$(( need + top + 4096 ))k" tmpfs "$MOUNT"
        free=$top
        while [ "$free" -ge 0 ]; do
            rm -f "$MOUNT/filler"
            restore "$WORK/before_last"
            avail=$(df -k --output=avail "$MOUNT" | tail -n 1)
            if [ "$avail" -gt "$free" ]; then
                dd if=/dev/zero of="$MOUNT/filler" bs=1k count=$(( avail - free )) 2>/dev/null || true
            fi
            status=0
            annotate "$BASE" "$UNITS" || status=$?
            # The road after a full disk: make room, then go on.
            rm -f "$MOUNT/filler"
            check_trial "free ${free}k" "$BASE" "$status" "$UNITS"
            free=$(( free - 32 ))
        done
        umount "$MOUNT"
        summary "tmpfs filled to leave ${top}k down to 0k free, in 32k steps"
        ;;
    eio)
        syncs=$(count_calls fsync "$WORK/before_penult" "$PENULT")
        k=1
        while [ "$k" -le "$syncs" ]; do
            trial_from "$WORK/before_penult" "$PENULT" "fsync $k" -e inject=fsync:error=EIO:when="$k"
            k=$((k + 1))
        done
        closes=$(count_calls close "$WORK/before_penult" "$PENULT")
        close_step=$(( (closes + 39) / 40 ))  # about 40 trials
        k=1
        while [ "$k" -le "$closes" ]; do
            trial_from "$WORK/before_penult" "$PENULT" "close $k" -e inject=close:error=EIO:when="$k"
            k=$((k + close_step))
        done
        writes=$(count_calls write "$WORK/before_penult" "$PENULT")
        write_step=$(( (writes + 39) / 40 ))
        k=1
        while [ "$k" -le "$writes" ]; do
            trial_from "$WORK/before_penult" "$PENULT" "write $k" -e inject=write:error=EIO:when="$k"
            k=$((k + write_step))
        done
        summary "EIO at every fsync ($syncs), every ${close_step}th close (of $closes) and every ${write_step}th write (of $writes) of each process of unit $PENULT, then unit $UNITS"
        ;;
    middle)
        middle=$(( UNITS / 2 ))
        # The state before the middle unit: the first units only, later sources original.
        rm -rf "$BASE"
        make_project "$BASE"
        i=1
        while [ "$i" -lt "$middle" ]; do
            annotate "$BASE" "$i"
            i=$((i + 1))
        done
        rm -rf "$WORK/mid_state"
        cp -a "$BASE" "$WORK/mid_state"
        for k in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
            restore "$WORK/mid_state"
            status=0
            annotate "$BASE" "$middle" -e inject=rename:signal=SIGKILL:when="$k" || status=$?
            check_trial "middle rename $k" "$BASE" "$status" "$middle"
        done
        summary "kill at the first 20 renames of each process of unit $middle, then units $((middle + 1))-$UNITS"
        ;;
    again)
        for unit in "$UNITS" $((UNITS / 2)); do
            # The report of a second annotation without faults.
            restore "$WORK/after_last"
            cp "$BASE/src/unit$unit.c.bak" "$BASE/src/unit$unit.c"
            annotate "$BASE" "$unit" || { echo "unit $unit failed again without a fault" >&2; exit 1; }
            report_signature "$BASE" > "$WORK/again.sig"
            LAST=$unit
            EXPECTED="$WORK/again.sig"
            # again_trial NAME [strace options...]: one trial on the unit, from the state after
            # the last unit.
            again_trial() {
                name=$1
                shift
                restore "$WORK/after_last"
                cp "$BASE/src/unit$unit.c.bak" "$BASE/src/unit$unit.c"
                status=0
                annotate "$BASE" "$unit" "$@" || status=$?
                check_trial "$name" "$BASE" "$status" "$unit"
            }
            renames=$(count_calls rename "$WORK/after_last" "$unit")
            k=1
            while [ "$k" -le "$renames" ]; do
                again_trial "unit $unit rename $k" -e inject=rename:signal=SIGKILL:when="$k"
                k=$((k + 1))
            done
            writes=$(count_calls write "$WORK/after_last" "$unit")
            step=$(( (writes + 59) / 60 ))
            k=1
            while [ "$k" -le "$writes" ]; do
                again_trial "unit $unit kill at write $k" -e inject=write:signal=SIGKILL:when="$k"
                again_trial "unit $unit ENOSPC at write $k" -e inject=write:error=ENOSPC:when="$k"
                k=$((k + step))
            done
            # The in-place change of the global files: its copies and progress marks.
            moves=""
            for call in pwrite64 copy_file_range; do
                calls=$(count_calls "$call" "$WORK/after_last" "$unit")
                every=$(( (calls + 29) / 30 ))
                k=1
                while [ "$k" -le "$calls" ]; do
                    again_trial "unit $unit kill at $call $k" -e inject="$call":signal=SIGKILL:when="$k"
                    again_trial "unit $unit EIO at $call $k" -e inject="$call":error=EIO:when="$k"
                    k=$((k + every))
                done
                moves="$moves, kill and EIO at every ${every}th $call (of $calls)"
            done
            summary "unit $unit annotated again: kill at every rename ($renames), kill and ENOSPC at every ${step}th write (of $writes)$moves of each process"
        done
        unset LAST EXPECTED
        ;;
    *)
        echo "fault_sweeps: unknown sweep $sweep" >&2
        exit 2
        ;;
    esac
done
