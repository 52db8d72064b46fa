#!/bin/sh
# Runs the commands of the guide's walk-through exactly as the guide writes them, so the guide
# cannot drift from what works: every ```sh block of its "## Walk-through" section, in order, in
# one shell, from a scratch folder laid out like the repository's top folder (build/bin and
# examples/ linked in). A ```text block right after a ```sh block is that block's output and
# must match it exactly.
#
#   sh test_guide_commands.sh <source folder> <program folder>
set -eu
[ $# -eq 2 ] || { echo "usage: sh test_guide_commands.sh <source folder> <program folder>" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
bin_dir=$(cd "$2" && pwd)
guide="$source_dir/docs/guide.md"

work=$(mktemp -d "${TMPDIR:-/tmp}/goalcov_guide_XXXXXX")
trap 'rm -rf "$work"' EXIT
top="$work/top"
mkdir -p "$top/build" "$work/blocks"
ln -s "$bin_dir" "$top/build/bin"
ln -s "$source_dir/examples" "$top/examples"

# Splits the section into blocks/N.sh (commands) and blocks/N.expected (the output shown after).
awk -v dir="$work/blocks" '
  /^## / { inside = ($0 == "## Walk-through"); next }
  !inside { next }
  fence == "" && /^```sh$/ { fence = "sh"; n++; file = dir "/" n ".sh"; printf "" >file; next }
  fence == "" && /^```text$/ && last == "sh" { fence = "text"; file = dir "/" n ".expected"; printf "" >file; next }
  fence == "" && /^```/ { fence = "other"; next }
  fence != "" && /^```$/ { last = fence; fence = ""; next }
  fence == "sh" || fence == "text" { print >file; next }
  fence == "" && NF > 0 { last = "prose" }
' "$guide"

count=$(ls "$work/blocks"/*.sh 2>/dev/null | wc -l)
[ "$count" -ge 5 ] || { echo "FAIL: found $count command blocks in the walk-through of $guide" >&2; exit 1; }

# One shell for all blocks, as a user types them: cd and export carry over.
script="$work/run.sh"
{
  echo "set -e"
  i=1
  while [ "$i" -le "$count" ]; do
    echo "echo \"== block $i\" >&2"
    echo "{"
    cat "$work/blocks/$i.sh"
    echo "} >\"$work/blocks/$i.out\" 2>&1 || { cat \"$work/blocks/$i.out\" >&2; exit 1; }"
    i=$((i + 1))
  done
} >"$script"

if ! (cd "$top" && PATH="/usr/bin:/bin" sh "$script"); then
  echo "FAIL: a command block of the guide's walk-through failed (above: the block and its output)" >&2
  exit 1
fi

status=0
i=1
while [ "$i" -le "$count" ]; do
  if [ -f "$work/blocks/$i.expected" ]; then
    if ! diff -u "$work/blocks/$i.expected" "$work/blocks/$i.out"; then
      echo "FAIL: the output of command block $i differs from what the guide shows" >&2
      status=1
    fi
  fi
  i=$((i + 1))
done

base="$top/out/frames"
for report in tmp/CovReport.xml tmp/covreport/CovReportWithLinks.html; do
  [ -s "$base/$report" ] || { echo "FAIL: the walk-through left no $report" >&2; status=1; }
done
ls "$work/blocks"/*.expected >/dev/null 2>&1 || { echo "FAIL: the walk-through shows no output to compare" >&2; status=1; }
# the last step puts the originals back
if ls "$base"/src/*.bak >/dev/null 2>&1; then
  echo "FAIL: the walk-through left annotated sources behind" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "guide walk-through: $count command blocks ran as written"
exit "$status"
