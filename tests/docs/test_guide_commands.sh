#!/bin/sh
# Runs the commands of the guide's walk-throughs exactly as the guide writes them, so the guide
# cannot drift from what works: the ```sh blocks of each section whose heading begins with
# "## Walk-through", in order, each section in one shell started in a scratch folder laid out like
# the repository's top folder (build/bin and examples/ linked in). A ```text block right after a
# ```sh block is that block's output and must match it exactly.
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

# Splits the sections into blocks/N.sh (commands) and blocks/N.expected (the output shown after
# them); blocks/sections lists "<section> <block>" in order.
awk -v dir="$work/blocks" '
  /^## / { inside = ($0 ~ /^## Walk-through/); if (inside) section++; next }
  !inside { next }
  fence == "" && /^```sh$/ {
    fence = "sh"; n++; file = dir "/" n ".sh"; printf "" >file
    print section, n >(dir "/sections"); next
  }
  fence == "" && /^```text$/ && last == "sh" { fence = "text"; file = dir "/" n ".expected"; printf "" >file; next }
  fence == "" && /^```/ { fence = "other"; next }
  fence != "" && /^```$/ { last = fence; fence = ""; next }
  fence == "sh" || fence == "text" { print >file; next }
  fence == "" && NF > 0 { last = "prose" }
' "$guide"

count=$(ls "$work/blocks"/*.sh 2>/dev/null | wc -l)
sections=$(cut -d' ' -f1 "$work/blocks/sections" 2>/dev/null | sort -u | wc -l)
[ "$count" -ge 8 ] && [ "$sections" -ge 2 ] ||
  { echo "FAIL: found $count command blocks in $sections walk-throughs of $guide" >&2; exit 1; }

# One shell per section, as a user types the commands: cd and export carry over. The programs
# are reached only as the guide tells: PATH holds the system's folders alone.
s=1
while [ "$s" -le "$sections" ]; do
  script="$work/section$s.sh"
  {
    # set -e stops at the first failed command (it would not inside a group tested with ||);
    # the trap shows the output of the block that failed.
    echo "set -e"
    echo "trap 'status=\$?; [ \$status -eq 0 ] || cat \"\$block_output\" >&2' EXIT"
    while read -r section block; do
      [ "$section" -eq "$s" ] || continue
      echo "echo \"== section $s, block $block\" >&2"
      echo "block_output=\"$work/blocks/$block.out\""
      echo "{"
      cat "$work/blocks/$block.sh"
      echo "} >\"\$block_output\" 2>&1"
    done <"$work/blocks/sections"
  } >"$script"
  if ! (cd "$top" && PATH="/usr/local/bin:/usr/bin:/bin" sh "$script"); then
    echo "FAIL: a command block of the guide's walk-through failed (above: the block and its output)" >&2
    exit 1
  fi
  s=$((s + 1))
done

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
for report in frames/tmp/CovReport.xml frames/tmp/covreport/CovReportWithLinks.html \
  merged/tmp/CovReport.xml merged/tmp/covreport/CovReportWithLinks.html; do
  [ -s "$top/out/$report" ] || { echo "FAIL: the walk-through left no out/$report" >&2; status=1; }
done
ls "$work/blocks"/*.expected >/dev/null 2>&1 || { echo "FAIL: the walk-through shows no output to compare" >&2; status=1; }
# the last step puts the originals back
if ls "$base"/src/*.bak >/dev/null 2>&1; then
  echo "FAIL: the walk-through left annotated sources behind" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "guide walk-through: $count command blocks in $sections walk-throughs ran as written"
exit "$status"
