#!/usr/bin/env bash
# Builds the Windows program twice as the zips carry it (Release), from the
# checkout and from a copy of it at another path, each in its own build
# folder, and checks that the two builds give the same bytes: the programs
# (melotrim.exe, melotrim-undo.exe, ...), the menu's launcher
# (launcher/melotrim-menu.exe), the zip, the installer and SHA256SUMS. Then
# checks the programs and the launcher of the first build
# (check_windows_exe.py, and that the check finds faults spoiled into
# melotrim.exe), its zip (check_zip.sh) and its installer
# (check_installer.py: under Wine for x64).
#   check_reproducible.sh SOURCE_DIR WORK_DIR x64|x86
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$2
machine=$3
case $machine in
  x64) toolchain=$source_dir/cmake/mingw-w64-x86_64.cmake ;;
  x86) toolchain=$source_dir/cmake/mingw-w64-i686.cmake ;;
  *) echo "machine x64 or x86, not $machine"; exit 2 ;;
esac

# The copy: the checkout's files as they are now, committed or not, without
# its build folders.
work=$(mkdir -p "$work" && cd "$work" && pwd)
copy=$work/source-copy
rm -rf "$copy" && mkdir -p "$copy"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -

builds=()
for side in one:$source_dir two:$copy; do
  build=$work/$machine-${side%%:*}
  rm -rf "$build"
  cmake -S "${side#*:}" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DMELOTRIM_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
  (cd "$build" && cpack >/dev/null)
  builds+=("$build")
done

zip=$(cd "${builds[0]}" && ls melotrim-*-windows-"$machine".zip)
version=${zip#melotrim-}
version=${version%-windows-*}
installer=melotrim-$version-windows-$machine-installer.exe
programs=()
for program in "${builds[0]}"/*.exe; do
  [[ $program == *-installer.exe ]] || programs+=("$(basename "$program")")
done
shipped=("${programs[@]}" launcher/melotrim-menu.exe "$installer")
status=0
for name in "${shipped[@]}" "$zip" SHA256SUMS; do
  if cmp -s "${builds[0]}/$name" "${builds[1]}/$name"; then
    echo "same bytes from both builds: $name $(sha256sum <"${builds[0]}/$name" | cut -c1-16)..."
  else
    echo "the two builds differ: $name ($(cmp "${builds[0]}/$name" "${builds[1]}/$name" 2>&1 | head -n 1))"
    status=1
  fi
done
# Neither path of a build reaches its program, launcher or installer: the
# checkout's, the copy's and the build folders' paths are nowhere in the
# bytes.
python3 - "${#shipped[@]}" "${shipped[@]/#/${builds[0]}/}" "${shipped[@]/#/${builds[1]}/}" \
  "$source_dir" "$copy" "${builds[@]}" <<'PY' || status=1
import sys
count = int(sys.argv[1])
programs, paths = sys.argv[2 : 2 + 2 * count], sys.argv[2 + 2 * count :]
for program in programs:
    data = open(program, "rb").read()
    for path in paths:
        if path.encode() in data:
            sys.exit(f"{program} holds the build path {path}")
PY

python3 "$source_dir/tests/package/check_windows_exe.py" --machine "$machine" --version "$version" \
  --imports "$source_dir/packaging/windows/xp_imports.txt" "${programs[@]/#/${builds[0]}/}" \
  "${builds[0]}/launcher/melotrim-menu.exe" || status=1
python3 "$source_dir/tests/package/check_windows_exe_test.py" --machine "$machine" --version "$version" \
  --imports "$source_dir/packaging/windows/xp_imports.txt" "${builds[0]}/melotrim.exe" || status=1
"$source_dir/tests/package/check_zip.sh" "${builds[0]}" "$source_dir" || status=1
python3 "$source_dir/tests/package/check_installer.py" --machine "$machine" --version "$version" \
  "${builds[0]}" "$source_dir" || status=1
exit $status
