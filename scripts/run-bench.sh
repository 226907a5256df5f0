#!/bin/sh
# Runs every benchmark of a release build and prints its figures.
set -eu
build=${1:-build-release}
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
