#!/bin/sh
# Fails when a C or C++ file of the repository differs from its folder's declared style
# (.clang-format); test inputs and the examples declare themselves unformatted.
set -e
cd "$(dirname "$0")/.."
git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "format: every file follows its style"
