#!/usr/bin/env bash
# Makes the .deb, checks it as Debian's lintian does (no tag at all, not even
# an informational or pedantic one), unpacks it into a scratch root, checks
# its manual pages, the guide, the changelog and the copyright file, and runs
# the unpacked programs over the demo folder.
#   check_deb.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/melotrim_*.deb | head -n 1)
[[ $(dpkg-deb --field "$deb" Package) == melotrim ]]
version=$(dpkg-deb --field "$deb" Version)
# lintian warns when it runs as root, and runs all the same.
lintian -I --pedantic --fail-on error,warning,info,pedantic "$deb" ||
  { echo "lintian -I --pedantic finds tags in $(basename "$deb")"; exit 1; }
dpkg -x "$deb" "$scratch/root"
doc="$scratch/root/usr/share/doc/melotrim"
top=$(zcat "$doc/changelog.gz" | sed -n 1p)  # sed reads it all: no SIGPIPE under pipefail
[[ $top == "melotrim ($version) "* ]] || { echo "the changelog's top entry is not version $version: $top"; exit 1; }
head -n 1 "$doc/copyright" | grep -x 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' >/dev/null ||
  { echo "the copyright file is not in Debian's machine-readable format"; exit 1; }
grep -qx 'License: Expat' "$doc/copyright" || { echo "the copyright file names no MIT (Expat) licence"; exit 1; }
# The user's guide, as README.ru.md has it.
zcat "$doc/README.ru.md.gz" | cmp -s - "$source_dir/README.ru.md" ||
  { echo "the .deb's README.ru.md.gz is not README.ru.md"; exit 1; }
program="$scratch/root/usr/bin/melotrim"
undo="$scratch/root/usr/bin/melotrim-undo"
finish="$scratch/root/usr/bin/melotrim-finish"
preview="$scratch/root/usr/bin/melotrim-preview"
test -x "$program"
test -x "$undo"
test -x "$finish"
test -x "$preview"

# Each program's manual page: mandoc finds nothing, all bear the release's
# date and name each other; and they render without a warning.
programs=()
for file in "$scratch"/root/usr/bin/*; do programs+=("$(basename "$file")"); done
python3 "$source_dir/tests/package/check_manual_pages.py" --news "$source_dir/NEWS.md" \
  "$scratch/root/usr/share/man/man1" "${programs[@]}"
python3 "$source_dir/tests/package/check_manual_pages_test.py" "$source_dir"
for page in "$scratch"/root/usr/share/man/man1/*; do
  warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
  if [[ -n $warnings ]]; then
    echo "manual page warnings ($page): $warnings"
    exit 1
  fi
done

python3 "$source_dir/scripts/make_demo.py" "$scratch/demo"
cd "$scratch/demo"
# melotrim-preview, its Enter answered, ends well, foretells the run's names
# and changes nothing: every entry keeps its name, size, times and contents.
state() { find . -mindepth 1 -printf '%P %y %s %T@ %C@\n' | LC_ALL=C sort; find . -type f -exec sha256sum {} + | LC_ALL=C sort; }
before=$(state)
printf '\n' | "$preview" >"$scratch/preview.txt"
for name in "ABBA - Dancing Queen.mid" "Queen - Bohemian Rhapsody.mid"; do
  grep -aqF "\"$name\"" "$scratch/preview.txt" || { echo "the preview does not name $name"; exit 1; }
done
[[ $(state) == "$before" ]] || { echo "the preview changed the folder: $(ls -la)"; exit 1; }
printf '\n\n' | "$program" >/dev/null
for name in "ABBA - Dancing Queen.mid" "Queen - Bohemian Rhapsody.mid" "06.mid._mlt_" "_mid_rename_log.txt"; do
  test -f "$name" || { echo "missing after the run: $name"; exit 1; }
done

# melotrim-finish names the files the run left queued: none is left.
printf '\n\n' | "$finish" >/dev/null
for name in "Queen - Bohemian Rhapsody (2).mid" "06.mid" "07.mid" "_mid_finish_log.txt"; do
  test -f "$name" || { echo "missing after the finish: $name"; exit 1; }
done
if compgen -G '*._mlt_' >/dev/null; then echo "queued files left after the finish: $(echo *._mlt_)"; exit 1; fi

# melotrim-undo gives the files back their names, the finish's too.
printf '\n\n' | "$undo" >/dev/null
for name in 01.mid 02.mid 03.mid 04.mid 05.mid 06.mid 07.mid 08.mid _mid_undo_log.txt; do
  test -f "$name" || { echo "missing after the undo: $name"; exit 1; }
done
if compgen -G '*._mlt_' >/dev/null || [[ -e "Queen - Bohemian Rhapsody (2).mid" ]]; then
  echo "the undo left names of the run or the finish: $(ls)"; exit 1
fi
echo "the .deb installs programs that look first changing nothing, do the whole job, finish it and take it back: $(basename "$deb")"
