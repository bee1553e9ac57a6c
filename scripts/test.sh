#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests, runs them all,
# and ends with one pass/fail line.
#   scripts/test.sh
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"  # sets $root, the checkout
jobs=$(nproc)

need_build_tools && need libgtest-dev:/usr/include/gtest/gtest.h valgrind:valgrind dpkg-dev:dpkg-shlibdeps file:file \
  man-db:man lintian:lintian mandoc:mandoc || {
  echo "FAILED: the build tools are missing (see above)"
  exit 1
}

# The file systems that some black-box cases mount on a loop device (exFAT
# through FUSE, NTFS through ntfs-3g, ext4 through fuse2fs), and strace,
# which kills a run at a chosen system call and shows what was opened;
# without them those cases say so and are skipped alone.
need exfat-fuse:mount.exfat-fuse exfatprogs:mkfs.exfat ntfs-3g:lowntfs-3g fuse2fs:fuse2fs strace:strace ||
  echo "melotrim: the image cases and the strace cases will be skipped (see above)"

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
# suite against it under Wine too. The Release builds below make the
# installers too (makensis) and read them back (7-Zip).
windows=()
if need_mingw && need_wine && need_installer_tools; then
  step "configure windows" cmake -S "$root" -B "$win_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELOTRIM_TESTS=ON -DMELOTRIM_WARNINGS_AS_ERRORS=ON
  step "build windows" cmake --build "$win_build" -j "$jobs"
  windows=(-DMELOTRIM_WINDOWS_BUILD="$win_build")
else
  failed+=("windows: the cross compiler, Wine, makensis or 7-Zip could not be installed (see above)")
fi

step "configure" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELOTRIM_TESTS=ON \
  -DMELOTRIM_WARNINGS_AS_ERRORS=ON "${windows[@]}"
step "build" cmake --build "$build" -j "$jobs"
# -j 2: the machine's two cores; the long tests, the Wine and the native
# black-box suites, run side by side.
step "tests" ctest --test-dir "$build" --output-on-failure -j 2
# The run command on a terminal of its own: readable Russian text, both
# waits answered, no installed package removed.
step "run command" python3 "$root/tests/scripts/check_run_command.py"

# The Windows zips and installers as users get them, 64-bit and 32-bit, made
# only of Release builds (the test build above refuses to make one, a ctest
# case): each Release build made twice, from the checkout and from a copy of
# it, gives the same bytes; the programs and the menu's launcher are checked
# for Windows XP and later, and the zips' contents too, the guide and the
# licence among them (check_zip.sh); the installers' files and payloads, and
# the 64-bit one installed, used from the menu's commands and uninstalled
# under Wine (check_installer.py; the 32-bit programs are built and checked
# here, never run).
if [[ ${#windows[@]} -gt 0 ]]; then
  for machine in x64 x86; do
    step "windows $machine packages" "$root/tests/package/check_reproducible.sh" "$root" "$root/build/test-packages" "$machine"
  done
fi

# The .deb as users get it, from a Release build: made twice, from the
# checkout and from a copy of it, it gives the same bytes, and lintian -I
# --pedantic finds nothing in it (check_deb.sh, which the test build's ctest
# case runs too).
step "linux package" "$root/tests/package/check_reproducible_deb.sh" "$root" "$root/build/test-packages"

# The same program and suite built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the tag scanner under libFuzzer.
sanitize="$root/build/test-sanitize"
if need_fuzzer; then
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
cat "$build"/Testing/Temporary/LastTest.log "$sanitize"/Testing/Temporary/LastTest.log 2>/dev/null |
  awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 }
       /^figure: / { print }
       /stat::number_of_executed_units:/ { print "figure: fuzz executions (" test "): " $2 }'

if [[ ${#failed[@]} -eq 0 ]]; then
  echo "PASSED: every test passed"
  exit 0
fi
echo "FAILED: ${failed[*]}"
exit 1
