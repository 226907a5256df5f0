#!/bin/sh
# For now the demo draws the eight background gradients into demo-out/ with
# the headless renderer; the player itself comes with the saver window.
set -eu
build=${1:-build}
out=demo-out
mkdir -p "$out"
for k in 1 2 3 4 5 6 7 8; do
  "$build/tools/slidesaver-render" gradient --style "$k" --size 640x480 \
    --from '#1b3a6b' --to '#f2c14e' -o "$out/gradient-$k.png"
  echo "wrote $out/gradient-$k.png"
done
