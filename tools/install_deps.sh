#!/bin/sh
# Installs the Debian packages the build, the tests (clang for the fuzz targets, clang-format for
# the style check, strace for the fault-injection tests) and the example need; does nothing when
# all are there.
set -e
PACKAGES="g++ gcc make cmake libxml2-dev libgtest-dev googletest xsltproc bison flex libgmp-dev libmpfr-dev clang libclang-rt-dev clang-format strace"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
