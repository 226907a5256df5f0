#!/bin/sh
# Builds the libFuzzer targets with clang in a tree of their own (build-fuzz)
# and runs them one after the other for a bounded time each: the first
# argument in seconds, else FUZZ_SECONDS, else 600. Further arguments name
# the targets (package bmp ico gif jpeg wmf emf regtext heif webp avif tiff;
# all by default).
# Each starts from its seed corpus in fuzz/corpus/<name>; new inputs collect
# in fuzz-corpus-work/<name> (ignored by git). Without clang it says so and
# passes.
set -eu
seconds=${1:-${FUZZ_SECONDS:-600}}
[ $# -gt 0 ] && shift
targets=${*:-package bmp ico gif jpeg wmf emf regtext heif webp avif tiff}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, fuzzing skipped"
  exit 0
fi
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-O1 -g -fsanitize=fuzzer-no-link" -DSLIDESAVER_SANITIZE=ON \
    -DSLIDESAVER_TESTS=OFF -DSLIDESAVER_FUZZ=ON >/dev/null
fi
# shellcheck disable=SC2046 # one word per target
cmake --build "$build" -j "${JOBS:-2}" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)

failed=
for t in $targets; do
  # A picture may be as large as the pixel budget (8192 x 8192), which
  # takes a few seconds to decode under the sanitizers and the coverage
  # counters; that is slow, not stuck.
  timeout=10
  case $t in
    package) max_len=16384 ;;
    regtext) max_len=8192 ;;
    *) max_len=32768 timeout=30 ;;
  esac
  work=$root/fuzz-corpus-work/$t
  mkdir -p "$work"
  log=$build/fuzz-$t.log
  echo "fuzz: $t for ${seconds}s (log: $log)"
  if ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} QT_QPA_PLATFORM=offscreen \
     nice -n 10 "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
       -max_len="$max_len" -artifact_prefix="$build/$t-" -print_final_stats=1 \
       "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$log" || true
  else
    tail -n 60 "$log"
    echo "fuzz: the $t fuzzer found a problem; the input is saved as $build/$t-crash-*/leak-*/timeout-*"
    failed="$failed $t"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz: findings in:$failed"
  exit 1
fi
