#!/usr/bin/env bash
# Makes the Windows zip, checks that it holds melotrim.exe and the Russian
# guide in a form Notepad opens, and runs the unpacked program under Wine
# over the demo folder.
#   check_zip.sh WINDOWS_BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G ZIP >/dev/null)
zip="$build/melotrim-0.2-windows-x64.zip"
python3 - "$zip" "$scratch/unpacked" "$source_dir/README.ru.md" <<'PY'
import sys, zipfile
zip_path, target, guide_path = sys.argv[1:]
with zipfile.ZipFile(zip_path) as z:
    names = sorted(n.split("/", 1)[1] for n in z.namelist())
    assert names == ["melotrim.exe", "readme.txt"], names
    z.extractall(target)
    readme = z.read("melotrim-0.2-windows-x64/readme.txt")
guide = open(guide_path, "rb").read()
assert readme.startswith(b"\xef\xbb\xbf"), "the readme starts with a byte order mark"
assert readme[3:] == guide.replace(b"\n", b"\r\n"), "the readme is the Russian guide with CR LF line ends"
PY

python3 "$source_dir/scripts/make_demo.py" "$scratch/demo"
export WINEPREFIX="$build/wineprefix-zip" WINEDEBUG=-all LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
unset DISPLAY
cd "$scratch/demo"
printf '\n\n' | wine "$scratch/unpacked/melotrim-0.2-windows-x64/melotrim.exe" >/dev/null
wineserver -k || true
for name in "ABBA - Dancing Queen.mid" "Queen - Bohemian Rhapsody.mid" "06.mid._mlt_" "_mid_rename_log.txt"; do
  test -f "$name" || { echo "missing after the run: $name"; exit 1; }
done
echo "the zip holds the guide and a program that does the whole job under Wine"
