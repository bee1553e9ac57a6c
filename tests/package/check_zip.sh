#!/usr/bin/env bash
# Makes a Windows Release build's zip with `cpack` and checks it as a user
# gets it: every program of the build (melotrim.exe, melotrim-undo.exe,
# melotrim-finish.exe, melotrim-preview.exe, melotrim-all.exe,
# melotrim-all-undo.exe), the
# Russian guide and the licence with the runtime's notices in a form Notepad
# opens, under one top folder; SHA256SUMS
# beside it naming the zip's checksum; each unpacked program a proper
# Windows program for its machine (check_windows_exe.py). The 64-bit
# melotrim-preview.exe then runs under Wine over the demo folder and must
# change nothing, and melotrim.exe and melotrim-finish.exe do the job there;
# the 32-bit ones
# cannot run here (this kernel runs no 32-bit code, not even under Wine).
#   check_zip.sh WINDOWS_BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

rm -f "$build"/melotrim-*-windows-*.zip "$build"/melotrim-*-windows-*-installer.exe
(cd "$build" && cpack >/dev/null)
zips=("$build"/melotrim-*-windows-*.zip)
[[ ${#zips[@]} -eq 1 && -f ${zips[0]} ]] || { echo "cpack made no single zip: ${zips[*]}"; exit 1; }
zip=${zips[0]}
top=$(basename "$zip" .zip)  # melotrim-VERSION-windows-x64
version=${top#melotrim-}
version=${version%-windows-*}
machine=${top##*-}

(cd "$build" && sha256sum --check --strict SHA256SUMS >/dev/null) || { echo "SHA256SUMS does not match $(basename "$zip")"; exit 1; }
grep -q "  $(basename "$zip")\$" "$build/SHA256SUMS" || { echo "SHA256SUMS does not name $(basename "$zip")"; exit 1; }

programs=()
for program in "$build"/*.exe; do
  [[ $program == *-installer.exe ]] || programs+=("$(basename "$program")")  # the installer: check_installer.py
done
for wanted in melotrim.exe melotrim-undo.exe melotrim-finish.exe melotrim-preview.exe melotrim-all.exe \
    melotrim-all-undo.exe; do
  [[ " ${programs[*]} " == *" $wanted "* ]] || { echo "the build made no $wanted"; exit 1; }
done
python3 - "$zip" "$top" "$scratch/unpacked" "$source_dir" "${programs[@]}" <<'PY'
import pathlib, sys, zipfile
zip_path, top, target, source_dir, *programs = sys.argv[1:]
source = pathlib.Path(source_dir)
with zipfile.ZipFile(zip_path) as z:
    names = z.namelist()
    assert names == sorted(names), f"entries in name order: {names}"
    wanted = sorted(f"{top}/{name}" for name in programs + ["readme.txt", "LICENSE.txt"])
    assert names == wanted, f"the zip holds {names}, not {wanted}"
    z.extractall(target)
    readme = z.read(f"{top}/readme.txt")
    licence = z.read(f"{top}/LICENSE.txt")
guide = (source / "README.ru.md").read_bytes()
assert readme.startswith(b"\xef\xbb\xbf"), "the readme starts with a byte order mark"
assert readme[3:] == guide.replace(b"\n", b"\r\n"), "the readme is the Russian guide with CR LF line ends"
# The licence: ASCII, which Notepad reads alike in every code page, each
# line ended by CR LF; the MIT License of LICENSE, then the notices of the
# runtime libraries linked into the programs.
assert licence.isascii(), "LICENSE.txt is ASCII"
assert licence.count(b"\n") == licence.count(b"\r\n") == licence.count(b"\r"), "LICENSE.txt's lines end with CR LF"
parts = [(source / "LICENSE").read_bytes(), (source / "packaging/windows/runtime_notices.txt").read_bytes()]
assert licence.replace(b"\r\n", b"\n") == b"\n".join(parts), "LICENSE.txt is LICENSE and the runtime's notices"
for notice in (b"MIT License", b"ZPL-2.1", b"Lucent Technologies", b"GCC RUNTIME LIBRARY EXCEPTION"):
    assert notice in licence, f"LICENSE.txt names {notice.decode()}"
PY
python3 "$source_dir/tests/package/check_windows_exe.py" --machine "$machine" --version "$version" \
  --imports "$source_dir/packaging/windows/xp_imports.txt" "${programs[@]/#/$scratch/unpacked/$top/}"
program="$scratch/unpacked/$top/melotrim.exe"

if [[ $machine != x64 ]]; then
  echo "the $machine zip holds the guide, the licence and programs Windows XP and later load (not run: no $machine here)"
  exit 0
fi
python3 "$source_dir/scripts/make_demo.py" "$scratch/demo"
export WINEPREFIX="$build/wineprefix-zip" WINEDEBUG=-all LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
unset DISPLAY
cd "$scratch/demo"
# melotrim-preview, its Enter answered, ends well, foretells the run's names
# and changes nothing: every entry keeps its name, size, time and contents.
state() { find . -mindepth 1 -printf '%P %y %s %T@\n' | LC_ALL=C sort; find . -type f -exec sha256sum {} + | LC_ALL=C sort; }
before=$(state)
printf '\n' | wine "$scratch/unpacked/$top/melotrim-preview.exe" >"$scratch/preview.txt"
wineserver -k || true
for name in "ABBA - Dancing Queen.mid" "Queen - Bohemian Rhapsody.mid"; do
  grep -aqF "\"$name\"" "$scratch/preview.txt" || { echo "the preview does not name $name"; exit 1; }
done
[[ $(state) == "$before" ]] || { echo "the preview changed the folder: $(ls -la)"; exit 1; }
printf '\n\n' | wine "$program" >/dev/null
wineserver -k || true
for name in "ABBA - Dancing Queen.mid" "Queen - Bohemian Rhapsody.mid" "06.mid._mlt_" "_mid_rename_log.txt"; do
  test -f "$name" || { echo "missing after the run: $name"; exit 1; }
done
printf '\n\n' | wine "$scratch/unpacked/$top/melotrim-finish.exe" >/dev/null
wineserver -k || true
for name in "Queen - Bohemian Rhapsody (2).mid" "06.mid" "07.mid" "_mid_finish_log.txt"; do
  test -f "$name" || { echo "missing after the finish: $name"; exit 1; }
done
if compgen -G '*._mlt_' >/dev/null; then echo "queued files left after the finish: $(echo *._mlt_)"; exit 1; fi
echo "the x64 zip holds the guide, the licence and programs Windows XP and later load; under Wine melotrim-preview.exe changes nothing, melotrim.exe and melotrim-finish.exe do the whole job"
