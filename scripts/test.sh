#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests, runs them all,
# and ends with one pass/fail line.
#   scripts/test.sh
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib.sh"
jobs=$(nproc)

need_build_tools && need libgtest-dev:/usr/include/gtest/gtest.h || {
  echo "FAILED: the build tools are missing (see above)"
  exit 1
}

build="$root/build/test"
failed=()
step() {  # step NAME COMMAND...: runs one step, remembers a failure
  local name=$1
  shift
  echo "=== $name"
  "$@" || failed+=("$name")
}

step "configure" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELOTRIM_TESTS=ON \
  -DMELOTRIM_WARNINGS_AS_ERRORS=ON
step "build" cmake --build "$build" -j "$jobs"
step "tests" ctest --test-dir "$build" --output-on-failure

if [[ ${#failed[@]} -eq 0 ]]; then
  echo "PASSED: every test passed"
  exit 0
fi
echo "FAILED: ${failed[*]}"
exit 1
