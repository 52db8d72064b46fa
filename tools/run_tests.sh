#!/bin/sh
# Installs what is missing, checks the code's style, builds with warnings as errors and runs every
# test; then builds again with AddressSanitizer and UndefinedBehaviorSanitizer and runs the same
# tests but the fault sweeps (label fault_sweep: a crash, full disk or kill at every step), stopping
# at the first error - the sweeps take the same code paths again and again, which the sanitizers
# have seen in the other tests, and they run in the first build; then cross-builds the Windows
# build of the file utilities and runs its tests under wine; last, builds the fuzz targets with
# clang and runs each for 20 s.
# Many tests wait on syncs and on the programs they start, so ctest runs three tests per core.
# The builds use Ninja, which starts the next compile without make's pass over each target. They
# are tested, never debugged: they keep only the line tables, enough for the sanitizers' stack
# traces, and compile a test file in three quarters of the time of full debug information; they
# link with lld, in half of ld's processor time.
set -e
cd "$(dirname "$0")/.."
sh tools/install_deps.sh
# New build folders only: an existing one keeps the generator it was made with.
CMAKE_GENERATOR=Ninja
export CMAKE_GENERATOR
JOBS=$(nproc 2>/dev/null || echo 2)
TEST_JOBS=$((JOBS * 3))
sh tools/check_format.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGOALCOV_WERROR=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$TEST_JOBS"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGOALCOV_SANITIZE=ON -DGOALCOV_WERROR=ON \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$TEST_JOBS" -LE fault_sweep

sh tools/run_windows_tests.sh

# Each fuzz target runs on a core of its own for its 20 s, as many at once as there are cores.
FUZZ_PARALLEL=$((JOBS > 4 ? 4 : JOBS)) sh tools/run_fuzz.sh 20
