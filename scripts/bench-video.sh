#!/bin/sh
# slidesaver-render video against ffmpeg's own command line making the same
# slideshow: the same 1920x1080 pictures, rests and transition lengths (our
# effect 6, the picture coming in from the right, against xfade's
# slideleft), the same encoder, CRF and preset, no sound; wall and CPU time
# of each whole process, measured in one run. Then peak memory of the video
# command for a saver of 10 pictures against one of 200 (small frames, every
# picture shown). Last, the drawing alone: our engine per frame against xfade.
set -eu
build=${1:-build-release}
render=$build/tools/slidesaver-render
pack=$build/tools/slidesaver-pack
# The video reads only the package; any program can carry it.
player=$build/app/slidesaver
[ -x "$player" ] || player=$render
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds=2
fps=30
crf=20
preset=medium
# Speed 4 at 1920: 480 steps, 480 x 4096 / 1920 ms.
transition=1.024

# The pictures: the demo's four landscapes and two gradients, all made in
# code and brought to 1920x1080 once, outside the measurement.
"$render" demo-assets "$work/assets" >/dev/null
"$render" gradient --style 3 --size 1920x1080 --from '#203050' --to '#e0a060' -o "$work/g1.bmp"
"$render" gradient --style 8 --size 1920x1080 --from '#104020' --to '#c0e0f0' -o "$work/g2.bmp"
n=0
for src in "$work"/assets/*.jpg "$work"/assets/*.bmp "$work"/assets/*.gif "$work/g1.bmp" "$work/g2.bmp"; do
  case "$src" in *preview*) continue ;; esac
  n=$((n + 1))
  ffmpeg -v error -y -i "$src" -vf scale=1920:1080,format=yuvj420p -q:v 2 "$work/p$n.jpg"
done

set --
i=1
while [ $i -le $n ]; do set -- "$@" "$work/p$i.jpg"; i=$((i + 1)); done
"$pack" create -o "$work/show.scr" --player "$player" --title "Bench" --seconds $seconds \
  --order sequential --stretch --speed 4 --effects 6 --no-preview "$@" >/dev/null

# ffmpeg: picture k lasts (in the chain of crossfades) its rest and the
# transitions on either side; transition k starts at k x seconds + (k - 1)
# x transition.
inputs=""
filter=""
last="0:v"
i=1
while [ $i -le $n ]; do
  if [ $i -eq 1 ] || [ $i -eq $n ]; then
    d=$(echo "$seconds + $transition" | bc)
  else
    d=$(echo "$seconds + 2 * $transition" | bc)
  fi
  inputs="$inputs -loop 1 -framerate $fps -t $d -i $work/p$i.jpg"
  if [ $i -gt 1 ]; then
    k=$((i - 1))
    offset=$(echo "$k * $seconds + ($k - 1) * $transition" | bc)
    filter="$filter[$last][$k:v]xfade=transition=slideleft:duration=$transition"
    filter="$filter:offset=$offset[x$k];"
    last="x$k"
  fi
  i=$((i + 1))
done
filter="${filter%;}"

measure() {  # label, command...: prints wall, user+sys CPU and peak RSS
  label=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
  read -r wall user sys rss <"$work/time"
  cpu=$(echo "$user + $sys" | bc)
  printf '%-8s wall %7.2f s  cpu %7.2f s  peak RSS %7d KB\n' "$label" "$wall" "$cpu" "$rss"
  eval "${label}_wall=$wall ${label}_cpu=$cpu ${label}_rss=$rss"
}

echo "slideshow of $n pictures, ${seconds} s rests, ${transition} s transitions," \
  "1920x1080 at $fps fps, x264 crf $crf $preset"
measure ours "$render" video "$work/show.scr" -o "$work/ours.mp4" --fps $fps --crf $crf --preset $preset \
  --seed 1
# shellcheck disable=SC2086
measure ffmpeg ffmpeg -v error -y $inputs \
  -filter_complex "$filter;[x$((n - 1))]format=yuv420p[out]" \
  -map "[out]" -r $fps -c:v libx264 -crf $crf -preset $preset -movflags +faststart "$work/ffmpeg.mp4"
frames() {
  ffprobe -v error -count_packets -select_streams v -show_entries stream=nb_read_packets -of csv=p=0 "$1"
}
frames_ours=$(frames "$work/ours.mp4")
frames_ffmpeg=$(frames "$work/ffmpeg.mp4")
echo "frames: ours $frames_ours, ffmpeg $frames_ffmpeg"
# shellcheck disable=SC2154
echo "wall time ratio ours/ffmpeg: $(echo "scale=3; $ours_wall / $ffmpeg_wall" | bc) (goal <= 0.8)"
# shellcheck disable=SC2154
echo "CPU time ratio ours/ffmpeg:  $(echo "scale=3; $ours_cpu / $ffmpeg_cpu" | bc)"

# Memory: every picture of the saver shown, 320x180 frames, 1 s rests at
# speed 10.
mkdir -p "$work/small"
i=1
while [ $i -le 200 ]; do
  c1=$(printf '#%02x%02x%02x' $((i * 37 % 256)) $((i * 91 % 256)) $((i * 53 % 256)))
  "$render" gradient --style $((i % 8 + 1)) --size 320x180 --from "$c1" --to '#f0f0f0' \
    -o "$work/small/s$i.bmp"
  i=$((i + 1))
done
small() {  # count
  set -- "$1"
  count=$1
  set --
  i=1
  while [ $i -le "$count" ]; do set -- "$@" "$work/small/s$i.bmp"; i=$((i + 1)); done
  "$pack" create -o "$work/small$count.scr" --player "$player" --title "Memory" --seconds 1 \
    --order sequential --stretch --speed 10 --effects 1-102 --no-preview "$@" >/dev/null
}
small 10
small 200
for count in 10 200; do
  measure "mem$count" "$render" video "$work/small$count.scr" -o "$work/small$count.mp4" --size 320x180 \
    --preset ultrafast --seed 1
done
# shellcheck disable=SC2154
echo "peak RSS, 200 pictures against 10: $(((mem200_rss - mem10_rss) / 1024)) MB more (goal <= 20)"

# The drawing alone, per frame: our engine drawing effect 6's 480 steps at
# 1920x1080 (less the same command drawing none), against ffmpeg's xfade
# slideleft over 480 frames (less the same graph without it: both pictures
# still decoded every frame, as its looped inputs are).
cpu_of() {  # command...: user+sys seconds
  /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err"
    exit 1
  }
  read -r user sys <"$work/time"
  echo "$user + $sys" | bc
}
draw() {  # steps
  cpu_of "$render" transition --effect 6 --size 1920x1080 --steps "$1" --from "$work/p1.jpg" \
    --to "$work/p2.jpg"
}
fade() {  # graph
  cpu_of ffmpeg -v error -y -loop 1 -framerate 30 -t 16 -i "$work/p1.jpg" -loop 1 -framerate 30 -t 16 \
    -i "$work/p2.jpg" -filter_complex "$1" -f null -
}
ours_ms=$(echo "scale=3; ($(draw 480) - $(draw 0)) * 1000 / 480" | bc)
with=$(fade '[0:v][1:v]xfade=transition=slideleft:duration=16:offset=0,format=yuv420p')
without=$(fade '[1:v]nullsink;[0:v]format=yuv420p')
xfade_ms=$(echo "scale=3; ($with - $without) * 1000 / 480" | bc)
echo "drawing a 1920x1080 frame: ours $ours_ms ms CPU, ffmpeg's xfade $xfade_ms ms CPU," \
  "ratio xfade/ours $(echo "scale=1; $xfade_ms / $ours_ms" | bc)"
