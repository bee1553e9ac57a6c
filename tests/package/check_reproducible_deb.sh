#!/usr/bin/env bash
# Builds the Linux programs twice as the .deb carries them (Release), from
# the checkout and from a copy of it at another path, each in its own build
# folder, and packs each with cpack: the two .debs, made at two moments,
# must be the same bytes (every file bears the release's time, and no path reaches a
# program). Then checks the first .deb as check_deb.sh checks the test
# build's: lintian -I --pedantic quiet, the pages, the guide, the programs.
#   check_reproducible_deb.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mkdir -p "$2" && cd "$2" && pwd)

# The copy: the checkout's files as they are now, committed or not, without
# its build folders.
copy=$work/source-copy-deb
rm -rf "$copy" && mkdir -p "$copy"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -

# SOURCE_DATE_EPOCH unset: the packaging's own release time must do.
unset SOURCE_DATE_EPOCH
builds=()
for side in one:$source_dir two:$copy; do
  build=$work/deb-${side%%:*}
  rm -rf "$build"
  cmake -S "${side#*:}" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMELOTRIM_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
  (cd "$build" && cpack -G DEB >/dev/null)
  builds+=("$build")
done

deb=$(cd "${builds[0]}" && ls melotrim_*.deb)
status=0
for build in "${builds[@]}"; do
  echo "SHA-256 $(sha256sum <"$build/$deb" | cut -d' ' -f1) $build/$deb"
done
if cmp -s "${builds[0]}/$deb" "${builds[1]}/$deb"; then
  echo "same bytes from both builds: $deb"
else
  echo "the two builds differ: $deb ($(cmp "${builds[0]}/$deb" "${builds[1]}/$deb" 2>&1 | head -n 1))"
  status=1
fi

"$source_dir/tests/package/check_deb.sh" "${builds[0]}" "$source_dir" || status=1
exit $status
