#!/bin/sh
# slidesaver-pack create from 100 HEIC photos of 4032x3024 against
# heif-convert turning the same files into JPEGs one after another (the way
# a person converts an album by hand before this program took HEIC): wall
# time of each, and their ratio, where at most 1.0 is the goal on two cores.
# The photos are made once, from ffmpeg's generated test picture with grain
# (so that they cost about what a camera's photo costs to code), kept in the
# build tree's bench-photos/ for the next run.
set -eu
build=${1:-build-release}
pack=$build/tools/slidesaver-pack
# create only copies the player; any program can stand in for it.
player=$build/app/slidesaver
[ -x "$player" ] || player=$pack
cache=$build/bench-photos
count=100
for tool in heif-enc heif-convert ffmpeg; do
  command -v $tool >/dev/null || { echo "bench-photos: $tool missing (scripts/install-deps.sh)"; exit 1; }
done

if [ ! -f "$cache/done" ]; then
  rm -rf "$cache"
  mkdir -p "$cache/src"
  # Four different photos, each encoded once and copied to 100 names: the
  # decoders keep nothing from one file to the next.
  i=0
  for frame in 0 1 2 3; do
    i=$((i + 1))
    ffmpeg -v error -y -f lavfi -i "testsrc2=s=4032x3024:r=1,noise=alls=12:allf=t" \
      -vf "select=eq(n\\,$frame)" -frames:v 1 "$cache/src/p$i.png"
    heif-enc -q 80 -o "$cache/src/p$i.heic" "$cache/src/p$i.png" >/dev/null
  done
  n=1
  while [ $n -le $count ]; do
    cp "$cache/src/p$(( (n - 1) % i + 1 )).heic" "$cache/IMG_$(printf %04d $n).HEIC"
    n=$((n + 1))
  done
  touch "$cache/done"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }

# Two cores shared with other work measure that work too: say how busy.
load=$(cut -d' ' -f1-3 /proc/loadavg)
start=$(now)
for f in "$cache"/IMG_*.HEIC; do
  heif-convert -q 92 "$f" "$work/$(basename "$f" .HEIC).jpg" >/dev/null
done
convert_s=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')

start=$(now)
"$pack" create -o "$work/photos.scr" --player "$player" "$cache"/IMG_*.HEIC >"$work/create.out"
create_s=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
converted=$(grep -c ' → ' "$work/create.out" || true)
[ "$converted" -eq "$count" ] || { echo "bench-photos: create converted $converted of $count"; exit 1; }

printf 'heif-convert, %d photos of 4032x3024 to JPEG one after another: %.2f s\n' "$count" "$convert_s"
printf 'slidesaver-pack create from the same photos (%d cores):          %.2f s\n' "$(nproc)" "$create_s"
printf 'load average at the start: %s\n' "$load"
printf 'ratio create / heif-convert: %.2f (goal: at most 1.0)\n' "$(awk -v a="$create_s" -v b="$convert_s" 'BEGIN { print a / b }')"
