#!/usr/bin/env bash
# Builds the Release program, the floor and the tag scanner's benchmark, and
# prints the figures (not part of the tests: it measures, it does not judge).
#   bench/run.sh [bench.py options, e.g. --sizes 1000 10000; --finish for melotrim-finish;
#   --preview for melotrim-preview; --walk for melotrim-all, with --trees 200x500 20x5000 and
#   --memory-trees 400x500 1000x100]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
need libbenchmark-dev:/usr/include/benchmark/benchmark.h strace:strace time:/usr/bin/time
build_release build/bench -DMELOTRIM_BENCH=ON
build="$root/build/bench"
echo "== the tag scanner"
"$build/bench/scan_head_bench"
echo "== whole runs (folders under $build)"
python3 "$root/bench/bench.py" --build "$build" --work "$build" "$@"
