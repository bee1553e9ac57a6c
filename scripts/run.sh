#!/usr/bin/env bash
# Builds the programs (Release) and runs one of them in FOLDER, or, with no
# folder, in a fresh demo folder of sample karaoke files.
#   scripts/run.sh [--preview|--finish|--undo] [FOLDER]
# With no option it runs melotrim itself; --preview runs melotrim-preview
# (look first, nothing changed), --finish melotrim-finish (names what the
# run left queued), --undo melotrim-undo (takes the run and its finish back).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

usage() {
  echo "usage: scripts/run.sh [--preview|--finish|--undo] [FOLDER]" >&2
  exit 2
}

name=melotrim
case ${1:-} in
  --preview) name=melotrim-preview; shift ;;
  --finish) name=melotrim-finish; shift ;;
  --undo) name=melotrim-undo; shift ;;
  --help | -h) usage ;;
  -*) echo "melotrim: unknown option $1" >&2; usage ;;
esac
[[ $# -le 1 ]] || usage

# A given folder is checked before anything is built.
folder=${1:-}
if [[ -n $folder && ! -d $folder ]]; then
  echo "melotrim: no such folder: $folder" >&2
  exit 1
fi

build_release build/release
program="$root/build/release/$name"

if [[ -z $folder ]]; then
  folder=$(mktemp -d "${TMPDIR:-/tmp}/melotrim-demo.XXXXXX")
  python3 "$root/scripts/make_demo.py" "$folder"
  echo "melotrim: demo folder $folder" >&2
fi
cd "$folder"

# The programs write the console's text in code page 866, as the Windows
# console expects, and convert it to UTF-8 themselves when standard output
# is a terminal: nothing stands between them and the terminal.
status=0
"$program" || status=$?
log=_mid_rename_log.txt
case $name in
  melotrim-finish) log=_mid_finish_log.txt ;;
  melotrim-undo) log=_mid_undo_log.txt ;;
esac
if [[ $name == melotrim-preview ]]; then
  echo "melotrim: $name ended with status $status; it changed nothing in $folder" >&2
else
  echo "melotrim: $name ended with status $status; its log is in code page 1251: iconv -f cp1251 '$folder/$log'" >&2
fi
exit "$status"
