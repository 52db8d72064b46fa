#!/bin/sh
# Installs the Debian packages the build, the tests (Ninja and lld for their builds, clang for the
# fuzz targets, clang-format for the style check, strace for the fault-injection tests, the static
# archives of libxml2's dependencies for the programs linked statically) and the example need;
# does nothing when all are there.
set -e
PACKAGES="g++ gcc make cmake ninja-build lld libxml2-dev libicu-dev liblzma-dev zlib1g-dev libgtest-dev googletest xsltproc bison flex libgmp-dev libmpfr-dev clang libclang-rt-dev clang-format strace"
exec sh "$(dirname "$0")/install_packages.sh" $PACKAGES
