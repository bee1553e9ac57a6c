#!/usr/bin/env bash
# Checks that `cpack` makes no Windows zip in a build folder of another build
# type than Release (the test build is RelWithDebInfo): a zip under the
# release's name with other bytes could be published by mistake. cpack must
# fail, say why, and leave no zip, no installer and no SHA256SUMS.
#   check_zip_release_only.sh WINDOWS_BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [[ $build_type == Release ]]; then
  echo "$build is a Release build: this check needs a build of another type"
  exit 1
fi

rm -f "$build"/melotrim-*-windows-*.zip "$build"/melotrim-*-windows-*-installer.exe "$build/SHA256SUMS"
if output=$(cd "$build" && cpack 2>&1); then
  echo "cpack made a package in the $build_type build:"
  echo "$output"
  exit 1
fi
wanted="The Windows zip is made only of a Release build; this build folder's build type is \"$build_type\""
if ! tr -s ' \n' '  ' <<<"$output" | grep -F "$wanted" >/dev/null; then  # CMake wraps its messages; no -q under pipefail
  echo "cpack failed without saying why (wanted: $wanted):"
  echo "$output"
  exit 1
fi
made=$(cd "$build" && ls melotrim-*-windows-*.zip melotrim-*-windows-*-installer.exe SHA256SUMS 2>/dev/null || true)
if [[ -n $made ]]; then
  echo "cpack failed yet left: $made"
  exit 1
fi
echo "cpack in the $build_type build makes no zip and says why"
