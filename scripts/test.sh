#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests, runs them all,
# and ends with one pass/fail line.
#   scripts/test.sh
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib.sh"
jobs=$(nproc)

need_build_tools && need libgtest-dev:/usr/include/gtest/gtest.h valgrind:valgrind dpkg-dev:dpkg-shlibdeps file:file \
  man-db:man || {
  echo "FAILED: the build tools are missing (see above)"
  exit 1
}

build="$root/build/test"
win_build="$root/build/test-win"
failed=()
step() {  # step NAME COMMAND...: runs one step, remembers a failure
  local name=$1
  shift
  echo "=== $name"
  "$@" || failed+=("$name")
}

# The Windows program, cross-built; the native test build runs the black-box
# suite against it under Wine too.
windows=()
if need_mingw && need_wine; then
  step "configure windows" cmake -S "$root" -B "$win_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELOTRIM_TESTS=ON -DMELOTRIM_WARNINGS_AS_ERRORS=ON
  step "build windows" cmake --build "$win_build" -j "$jobs"
  windows=(-DMELOTRIM_WINDOWS_BUILD="$win_build")
else
  failed+=("windows: the cross compiler or Wine could not be installed (see above)")
fi

step "configure" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELOTRIM_TESTS=ON \
  -DMELOTRIM_WARNINGS_AS_ERRORS=ON "${windows[@]}"
step "build" cmake --build "$build" -j "$jobs"
step "tests" ctest --test-dir "$build" --output-on-failure -j 2

# The same program and suite built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the tag scanner under libFuzzer.
sanitize="$root/build/test-sanitize"
if need clang:clang++ libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a; then
  step "configure sanitized" cmake -S "$root" -B "$sanitize" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELOTRIM_TESTS=ON -DMELOTRIM_WARNINGS_AS_ERRORS=ON \
    -DMELOTRIM_SANITIZE=address,undefined -DMELOTRIM_FUZZ=ON
  step "build sanitized" cmake --build "$sanitize" -j "$jobs"
  step "sanitized tests and fuzzing" ctest --test-dir "$sanitize" --output-on-failure -j 2
else
  failed+=("sanitized: clang and its sanitizer and fuzzer runtimes could not be installed (see above)")
fi

# What the safety tests measured, from the test logs.
echo "=== figures"
grep -h -E '^figure: |stat::number_of_executed_units' "$build"/Testing/Temporary/LastTest.log \
  "$sanitize"/Testing/Temporary/LastTest.log 2>/dev/null | sed 's/stat::number_of_executed_units:/figure: fuzz executions:/'

if [[ ${#failed[@]} -eq 0 ]]; then
  echo "PASSED: every test passed"
  exit 0
fi
echo "FAILED: ${failed[*]}"
exit 1
