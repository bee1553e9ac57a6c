#!/usr/bin/env bash
# Builds the program (Release) and runs it in FOLDER, or, with no folder, in a
# fresh demo folder of sample karaoke files.
#   scripts/run.sh [FOLDER]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib.sh"

need_build_tools
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
program="$build/melotrim"

folder=${1:-}
if [[ -z $folder ]]; then
  folder=$(mktemp -d "${TMPDIR:-/tmp}/melotrim-demo.XXXXXX")
  python3 "$root/scripts/make_demo.py" "$folder"
  echo "melotrim: demo folder $folder" >&2
fi
cd "$folder"

# The program writes code page 866 bytes, as the Windows console expects. On
# a terminal, luit shows them readable; the bytes themselves are unchanged.
status=0
if [[ -t 1 ]]; then
  if ! need luit:luit; then
    echo "melotrim: without luit the Russian text shows as garbage" >&2
    "$program" || status=$?
  else
    luit -encoding CP866 -- "$program" || status=$?
  fi
else
  "$program" || status=$?
fi
echo "melotrim: exit status $status; the log is in code page 1251: iconv -f cp1251 '$folder/_mid_rename_log.txt'" >&2
exit "$status"
