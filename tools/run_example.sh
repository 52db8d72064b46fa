#!/bin/sh
# Installs what is missing, builds the programs and runs the main job.
set -e
cd "$(dirname "$0")/.."
sh tools/install_deps.sh
JOBS=$(nproc 2>/dev/null || echo 2)
echo "== Building"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS" >/dev/null
echo "== annotool without arguments shows its usage"
status=0
./build/bin/annotool || status=$?
echo "(annotool ended with status $status)"
