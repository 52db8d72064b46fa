#!/bin/sh
# Prints the folder of a static libxml2 for mingw-w64, built once from Debian's own source package
# of the installed libxml2-dev (the same version) and kept, keyed by that version, in
#   ${GOALCOV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/goalcov}/libxml2-mingw-w64/
# so later runs on this machine reuse it. The source comes through apt with a deb-src list,
# lists and cache of its own, taken from the Debian mirrors the machine's apt sources name; the
# system's apt set-up is not touched. Built without iconv, lzma, zlib, python, http and ftp.
#   sh tools/windows_libxml2.sh TOOLCHAIN_FILE    (messages on standard error)
set -eu
[ $# -eq 1 ] || { echo "usage: sh tools/windows_libxml2.sh TOOLCHAIN_FILE" >&2; exit 2; }
toolchain=$1
say() { echo "libxml2 for mingw-w64: $*" >&2; }
fail() { say "$*"; exit 1; }

version=$(dpkg-query -W -f='${source:Version}' libxml2-dev 2>/dev/null) ||
  fail "libxml2-dev is not installed"
options="-DBUILD_SHARED_LIBS=OFF -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_LZMA=OFF
  -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF
  -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_PROGRAMS=OFF"
# What the kept build was made with: another compiler or other options make it again.
recipe=$(printf '%s\n%s\n' "$options" "$(x86_64-w64-mingw32-gcc-posix --version | head -n 1)")

cache=${GOALCOV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/goalcov}/libxml2-mingw-w64
kept=$cache/$version
if [ -f "$kept/recipe" ] && [ "$(cat "$kept/recipe")" = "$recipe" ]; then
  echo "$kept"
  exit 0
fi

say "building $version from Debian's source package (once; kept in $kept)"
mkdir -p "$cache"
work=$(mktemp -d "$cache/.work-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The deb and deb-src entries of this release's suites with the main component, as
# "URI SUITE SIGNED-BY" (SIGNED-BY "-" when the entry names no key file), from both file formats.
. /etc/os-release
codename=${VERSION_CODENAME:-}
[ -n "$codename" ] || fail "/etc/os-release names no release"
eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
set --
[ -f "$list" ] && set -- "$list"
for file in "$parts"*.list "$parts"*.sources; do
  [ -f "$file" ] && set -- "$@" "$file"
done
[ $# -gt 0 ] || fail "no apt sources found"
mirrors=$(awk -v codename="$codename" '
  function wanted(suite) { return suite == codename || index(suite, codename "-") == 1 }
  function emit(uris, suites, components, key,   u, s, c, nu, ns, nc, U, S, C, main) {
    nc = split(components, C, " "); main = 0
    for (c = 1; c <= nc; c++) if (C[c] == "main") main = 1
    if (!main) return
    nu = split(uris, U, " "); ns = split(suites, S, " ")
    for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++)
      if (wanted(S[s])) print U[u], S[s], (key == "" ? "-" : key)
  }
  function flush() {
    if (types ~ /(^| )deb(-src)?( |$)/ && enabled != "no") emit(uris, suites, components, key)
    types = uris = suites = components = key = enabled = ""
  }
  FNR == 1 { flush(); deb822 = FILENAME ~ /\.sources$/ }
  deb822 {
    if ($0 ~ /^[ \t]*$/) { flush(); next }
    if ($0 ~ /^#/ || $0 ~ /^[ \t]/) next
    field = tolower($1); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
    if (field == "types:") types = value
    else if (field == "uris:") uris = value
    else if (field == "suites:") suites = value
    else if (field == "components:") components = value
    else if (field == "signed-by:") key = value
    else if (field == "enabled:") enabled = tolower(value)
    next
  }
  $1 == "deb" || $1 == "deb-src" {
    key = ""; i = 2
    if ($2 ~ /^\[/) {
      for (; i <= NF; i++) {
        if ($i ~ /^\[?signed-by=/) { key = $i; sub(/^\[?signed-by=/, "", key); sub(/\]$/, "", key) }
        if ($i ~ /\]$/) { i++; break }
      }
    }
    components = ""
    for (c = i + 2; c <= NF; c++) components = components " " $c
    emit($i, $(i + 1), components, key); key = ""
  }
  END { flush() }
' "$@" | sort -u)
[ -n "$mirrors" ] || fail "the apt sources name no Debian mirror for $codename main"

apt_dir=$work/apt
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$work/src"
echo "$mirrors" | while read -r uri suite key; do
  # A key given as a file stays that file; an inline key is left to apt's trusted keys.
  if [ "$key" != "-" ] && [ -f "$key" ]; then
    echo "deb-src [signed-by=$key] $uri $suite main"
  else
    echo "deb-src $uri $suite main"
  fi
done >"$apt_dir/sources.list.d/goalcov-src.list"
set -- -o "Dir::Etc::sourcelist=/dev/null" -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d" \
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
# Downloads land in a folder of ours: apt's own download user may not write there.
set -- "$@" -o "APT::Sandbox::User=$(id -un)"
apt-get "$@" -qq update >&2 || fail "apt-get update of the deb-src list failed"
(cd "$work/src" && apt-get "$@" -qq source --only-source "libxml2=$version" >"$work/source.log" 2>&1) ||
  { cat "$work/source.log" >&2; fail "apt-get source libxml2=$version failed"; }
tree=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'libxml2-*')
[ -n "$tree" ] && [ -f "$tree/CMakeLists.txt" ] || fail "the source package unpacked no CMake tree"

jobs=$(nproc 2>/dev/null || echo 2)
# shellcheck disable=SC2086 # the options are separate words
cmake -S "$tree" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$work/prefix" $options >"$work/build.log" 2>&1 &&
  cmake --build "$work/build" -j "$jobs" >>"$work/build.log" 2>&1 &&
  cmake --install "$work/build" >>"$work/build.log" 2>&1 ||
  { tail -n 30 "$work/build.log" >&2; fail "the build failed"; }
printf '%s\n' "$recipe" >"$work/prefix/recipe"
# Put in place whole, so a cut build is never taken; a concurrent run may have been first.
rm -rf "$kept"
mv -T "$work/prefix" "$kept" 2>/dev/null || [ -f "$kept/recipe" ] || fail "cannot keep the build in $kept"
say "kept in $kept"
echo "$kept"
