#!/bin/sh
# Builds the package reader's libFuzzer target with clang in a tree of its
# own (build-fuzz) and runs it for a bounded time, 25 seconds unless given,
# starting from the seed corpus in fuzz/corpus/package. New inputs collect in
# fuzz-corpus-work/ (ignored by git). Without clang it says so and passes.
set -eu
seconds=${1:-25}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz-package: clang++ not found, fuzzing skipped"
  exit 0
fi
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-O1 -g -fsanitize=fuzzer-no-link" -DSLIDESAVER_SANITIZE=ON \
    -DSLIDESAVER_TESTS=OFF -DSLIDESAVER_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target fuzz_package -j "${JOBS:-2}"

work=$root/fuzz-corpus-work/package
mkdir -p "$work"
log=$build/fuzz-package.log
echo "fuzz-package: fuzzing the package reader for ${seconds}s (log: $log)"
if ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
   "$build/fuzz/fuzz_package" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
     -artifact_prefix="$build/" \
     -print_final_stats=1 "$work" "$root/fuzz/corpus/package" >"$log" 2>&1; then
  grep -E '^stat::number_of_executed_units|^Done' "$log" || true
else
  tail -n 60 "$log"
  echo "fuzz-package: the fuzzer found a problem; the input is saved beside the log as crash-*/leak-*/timeout-*"
  exit 1
fi
