#!/bin/sh
# Runs every benchmark of a release build and prints its figures. One that
# fails is reported and the others still run; the exit status says whether
# all of them ran.
set -u
build=${1:-build-release}
status=0

run() {
  echo "== $*"
  "$build/bench/$@" || { echo "!! $1 failed"; status=1; }
  echo
}

# Google Benchmark programs; each prints its ratios after its table.
for b in bench_raster bench_package bench_transitions; do
  run "$b" --benchmark_min_time=0.2
done
# Transitions presented by the Qt backend on private Xvfb servers at
# 1920x1080 and 3840x2160 (about two minutes).
run bench_present --benchmark_min_time=0.2

# The player itself, run from outside on a private Xvfb.
# At rest with one picture up: its CPU share over 10 seconds.
run bench_idle
# Start-up: exec to the first picture of a 6000 x 4000 JPEG, against djpeg
# decoding it at half size (about 20 seconds).
run bench_startup
# Transitions as a person sees them: for one effect of each family at
# 1920x1080 and 3840x2160 and speeds 1, 4 and 10, the first transition's
# length on screen (from the X server's DAMAGE reports) against N x 4096 / W
# ms, the screens it showed a second, the rest until the next one against
# Seconds, and the CPU of player and X server against 0.5 and 0.3 s a second
# of transition (about 6 minutes: 54 runs of the player, 2 to 60 s each).
run bench_onscreen
# The same on two monitors, 1920x1080 and 2560x1440, that RandR makes of one
# 4480x1440 Xvfb screen: one effect of each family at speed 4 in each of the
# stored "Monitors" modes (same, each, span), each monitor's transition
# length against N x 4096 / W of its own width (span: the one transition's,
# W 4480) and the screens a second it showed, at least 55 (about two
# minutes: 27 runs of the player).
run bench_onscreen --monitors
# Peak memory of a saver of 2000 small pictures against one of 10 (about 15
# seconds).
run bench_memory
# Peak memory after 200 picture changes against after 10: the real player
# at one picture a second, so this step alone takes about 3.5 minutes.
run bench_memory --changes=200
# Peak memory at 3840x2160 over 20 picture changes, one of them a 6000 x 4000
# JPEG (about a minute).
run bench_memory --4k
# slidesaver-maker: 1000 photos of 4000 x 3000 dropped into its window (the
# longest it does not answer, the first 20 and all thumbnails against djpeg
# -scale 1/8), then 200 of them saved against slidesaver-pack create (about
# two minutes on two cores).
run bench_maker
# A saver written out as a video against ffmpeg's own slideshow of the same
# pictures at 1920x1080, then its peak memory for 10 and 200 pictures
# (a few minutes).
echo "== bench-video"
"$(dirname "$0")/bench-video.sh" "$build" || { echo "!! bench-video failed"; status=1; }
# slidesaver-pack create from 100 HEIC photos of 4032x3024 against
# heif-convert of the same files one after another (about two minutes, and
# a few more the first time, when the photos are made).
echo "== bench-photos"
"$(dirname "$0")/bench-photos.sh" "$build" || { echo "!! bench-photos failed"; status=1; }
exit $status
