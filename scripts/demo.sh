#!/bin/sh
# make demo: builds the player and the tools (optimised, nothing more), makes
# a demo saver from pictures and music that slidesaver-render draws and
# composes in code, and runs it full screen. On a desktop the saver runs
# until you move the mouse or press a key; without a display it runs on a
# private Xvfb for a few seconds and leaves screenshots in build/demo/.
#
#   scripts/demo.sh            DEMO_BUILD (build-demo) is the build tree,
#                              JOBS (2) the parallel compile jobs
set -eu
cd "$(dirname "$0")/.."

build=${DEMO_BUILD:-build-demo}
jobs=${JOBS:-2}
out=build/demo
assets=$out/assets
saver=$out/demo.scr

started=$(date +%s)
elapsed() { echo "$(( $(date +%s) - started ))s"; }

# --- Build: a release tree of the four programs the demo runs. The
# screenshot tool lives with the tests, so the tests are configured but only
# these targets are built.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSLIDESAVER_TESTS=ON >/dev/null
fi
cmake --build "$build" -j "$jobs" --target slidesaver slidesaver-pack slidesaver-render x11shot
player=$build/app/slidesaver
pack=$build/tools/slidesaver-pack
render=$build/tools/slidesaver-render
x11shot=$build/tests/support/x11shot
echo "demo: built in $(elapsed)"

# --- Content and package.
rm -rf "$out"
mkdir -p "$assets"
"$render" demo-assets "$assets"
"$pack" create -o "$saver" --player "$player" \
  --title "Slidesaver demo" \
  --about "Four landscapes, a tune and chimes, all made in code by slidesaver-render." \
  --web "https://example.org/" \
  --effects 1-108 --seconds 3 --speed 2 --order shuffle --resize \
  --gradient 3 --color1 '#0b1633' --color2 '#3d6fa8' \
  --preview "$assets/preview.bmp" \
  --music "$assets/demo-tune.mid" --music "$assets/chimes.wav" --loop \
  "$assets/lake-at-sunset.jpg" "$assets/summer-meadow.bmp" "$assets/moonlit-peaks.gif" \
  "$assets/misty-forest.jpg"
"$pack" verify "$saver"
echo "demo: packed $saver in $(elapsed)"

# --- Run it where the user can see it.
display_up() {
  if command -v xdpyinfo >/dev/null 2>&1; then
    xdpyinfo >/dev/null 2>&1
  else
    xdotool getmouselocation >/dev/null 2>&1
  fi
}

if [ -n "${DISPLAY:-}" ] && display_up; then
  echo "demo: showing $saver on $DISPLAY; move the mouse or press a key to end it"
  exec "$player" --package "$saver" /s
fi

# --- No display: a private X server, a few seconds of the saver, pictures
# of what it showed.
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
saverpid=""
cleanup() {
  [ -n "$saverpid" ] && kill "$saverpid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

export DISPLAY=":$n"
tries=0
until display_up; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "demo: Xvfb :$n did not start (see $out/xvfb.log)" >&2
    exit 1
  fi
  sleep 0.1
done
echo "demo: no display of yours; running the saver on a private Xvfb :$n (1280x720)"

# The saver's settings, log and wallpaper stay inside build/demo, and its
# music plays to SDL's silent driver.
export XDG_CONFIG_HOME="$PWD/$out/home/config" XDG_STATE_HOME="$PWD/$out/home/state"
export XDG_DATA_HOME="$PWD/$out/home/data" SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME"

alive() { kill -0 "$1" 2>/dev/null; }
# Waits up to $2 tenths of a second for process $1 to end; its status in $status.
ended() {
  tenths=0
  while alive "$1"; do
    tenths=$((tenths + 1))
    [ "$tenths" -gt "$2" ] && return 1
    sleep 0.1
  done
  status=0
  wait "$1" || status=$?
  return 0
}

"$player" --package "$saver" /s >"$out/saver.log" 2>&1 &
saverpid=$!
# Screenshots one after another for ten seconds, keeping each one that
# differs from the one before: the first picture, frames of the transitions
# (about a second each) and the pictures after them.
start=$(date +%s.%N)
sleep 1
shots=""
kept=0
previous=""
while :; do
  t=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  awk -v t="$t" 'BEGIN { exit !(t >= 10) }' && break
  if ! alive "$saverpid"; then
    echo "demo: the saver ended by itself after ${t}s (see $out/saver.log)" >&2
    exit 1
  fi
  "$x11shot" "$out/shot.png"
  if [ -n "$previous" ] && cmp -s "$out/shot.png" "$previous"; then
    continue
  fi
  kept=$((kept + 1))
  previous=$(printf '%s/saver-%02d-at-%ss.png' "$out" "$kept" "$t")
  mv "$out/shot.png" "$previous"
  shots="$shots $previous"
done
rm -f "$out/shot.png"

# A key press ends the saver as it would end it on a desktop.
xdotool key space
if ended "$saverpid" 50; then
  echo "demo: a key press ended the saver (exit status $status)"
else
  echo "demo: the saver ignored a key press; ending it with SIGTERM" >&2
  kill "$saverpid"
  ended "$saverpid" 50 || echo "demo: the saver did not end" >&2
  exit 1
fi
saverpid=""
[ "$status" -eq 0 ] || exit 1

echo "demo: done in $(elapsed); what the saver showed:"
for s in $shots; do echo "  $s"; done
echo "  the saver's log: $XDG_STATE_HOME/slidesaver/errors.log"
