#!/bin/sh
# Soak test: runs a saver for a long time on a private Xvfb at its fastest
# (one second a picture, effect speed 10, all 108 effects, music looped) and
# reports how many times the picture changed, whether the player crashed,
# and its resident memory at the start, every minute and at the end. Not
# part of `make test`.
#
#   scripts/soak.sh [MINUTES]   default 30
#
#   SOAK_BUILD  the build tree (build-soak, an optimised one made on first
#               use; a sanitizer build such as build-inst works too, and its
#               reports are looked for in the player's output)
#   SOAK_OUT    where the run's files go (SOAK_BUILD/soak-run), so that two
#               runs can share a build
#   JOBS        parallel compile jobs (2)
#   GLIBC_TUNABLES  the player's allocator settings (see below)
#
# The saver's output, its log, screenshots of the start and the end, and
# centre.log (each colour change of the screen's centre, in milliseconds
# from the start) are left in SOAK_OUT. Exit status 0 when the player ran
# the whole time and ended cleanly on SIGTERM with memory flat within 5 MB
# after its first minute (see rss_limit_kb); 1 otherwise.
set -eu
cd "$(dirname "$0")/.."

minutes=${1:-30}
case $minutes in
  '' | *[!0-9]* | 0) echo "usage: scripts/soak.sh [MINUTES]  (a whole number, at least 1)" >&2; exit 2 ;;
esac
build=${SOAK_BUILD:-build-soak}
jobs=${JOBS:-2}
out=${SOAK_OUT:-$build/soak-run}
assets=$out/assets
saver=$out/soak.scr
# The lowest resident memory of the last minute may be this much above that
# of the second minute (the first loads the pictures and the music). The
# lowest, because a transition's frame is a few megabytes that come and go.
rss_limit_kb=5120

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSLIDESAVER_TESTS=ON >/dev/null
fi
cmake --build "$build" -j "$jobs" --target slidesaver slidesaver-pack slidesaver-render x11shot
player=$build/app/slidesaver
x11shot=$build/tests/support/x11shot

# --- The saver: the demo's pictures and music, the fastest settings.
rm -rf "$out"
mkdir -p "$assets" "$out/fb"
"$build/tools/slidesaver-render" demo-assets "$assets" >/dev/null
"$build/tools/slidesaver-pack" create -o "$saver" --player "$player" --title "Slidesaver soak" \
  --effects 1-108 --seconds 1 --speed 10 --order shuffle --resize \
  --gradient 3 --color1 '#0b1633' --color2 '#3d6fa8' \
  --music "$assets/demo-tune.mid" --music "$assets/chimes.wav" --loop \
  "$assets/lake-at-sunset.jpg" "$assets/summer-meadow.bmp" "$assets/moonlit-peaks.gif" \
  "$assets/misty-forest.jpg" >/dev/null

# --- A private X server whose screen is also a file: the picture on screen
# is read from there, without a client in the way.
width=1280
height=720
n=110
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 "${width}x${height}x24" -nolisten tcp -fbdir "$out/fb" >"$out/xvfb.log" 2>&1 &
xvfb=$!
saverpid=""
sampler=""
cleanup() {
  [ -n "$saverpid" ] && kill "$saverpid" 2>/dev/null || true
  [ -n "$sampler" ] && kill "$sampler" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM
export DISPLAY=":$n"
tries=0
until "$x11shot" "$out/fb/probe.png" >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "soak: Xvfb :$n did not start (see $out/xvfb.log)" >&2
    exit 1
  fi
  sleep 0.1
done
rm -f "$out/fb/probe.png"

fb=$out/fb/Xvfb_screen0
# A big-endian 32-bit field of the XWD header that Xvfb keeps the screen in.
field() { od -An -tu4 --endian=big -j "$1" -N 4 "$fb" | tr -d ' '; }
pixels=$(( $(field 0) + $(field 76) * 12 ))  # header, then the colour map
stride=$(field 48)
# The screen's centre pixel tells the pictures apart: every picture covers
# it, and no two of the demo's pictures have the same colour there.
centre=$(( pixels + height / 2 * stride + width / 2 * 4 ))
now_ms() { date +%s%3N; }

# Settings, log and temporary files of the run's own: two players of one
# user share their temporary folder and the names of the files in it.
export XDG_CONFIG_HOME="$PWD/$out/home/config" XDG_STATE_HOME="$PWD/$out/home/state"
export XDG_DATA_HOME="$PWD/$out/home/data" XDG_RUNTIME_DIR="$PWD/$out/home/run"
export SDL_AUDIODRIVER=dummy
# Bitmaps of a megabyte and more straight from the system and back to it
# when freed: glibc otherwise keeps freed frames in its heap once the first
# is freed, and resident memory then swings by 30 MB with nothing live
# behind it. This way a leak shows as growth. GLIBC_TUNABLES= runs with
# glibc's own behaviour.
export GLIBC_TUNABLES="${GLIBC_TUNABLES-glibc.malloc.mmap_threshold=1048576}"
# A sanitizer build reports its leaks when SIGTERM ends it, without those
# inside third-party libraries that the tests suppress too.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/support/lsan.supp}"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

"$player" --package "$saver" /s >"$out/saver.out" 2>&1 &
saverpid=$!
echo "soak: saver pid $saverpid on :$n (${width}x${height}) for $minutes minutes; output in $out/"

# A sampler reads the centre pixel every 50 ms and writes each change of
# its colour to centre.log: milliseconds from the start, then RRGGBB (the
# screen file holds blue, green, red).
started_ms=$(now_ms)
started=$((started_ms / 1000))
perl -MTime::HiRes=time,sleep -e '
  my ($fb, $offset, $pid, $t0) = @ARGV;
  $| = 1;
  open(my $screen, "<:raw", $fb) or die "soak: cannot read $fb: $!\n";
  my $last = "";
  while (kill(0, $pid)) {
    seek($screen, $offset, 0);
    read($screen, my $pixel, 3) == 3 or last;
    my ($b, $g, $r) = unpack("C3", $pixel);
    my $colour = sprintf("%02x%02x%02x", $r, $g, $b);
    if ($colour ne $last) {
      printf("%d %s\n", time * 1000 - $t0, $colour);
      $last = $colour;
    }
    sleep(0.05);
  }' "$fb" "$centre" "$saverpid" "$started_ms" >"$out/centre.log" &
sampler=$!

# A picture counts when the centre has held its colour for 0.8 s (a picture
# stays a second once its transition ends; the frames of a transition change
# faster, though some flip the centre between the old and the new picture)
# and that colour differs from the picture before: shuffled order never
# shows a picture twice in a row. The black of the empty screen is no
# picture. Prints the changes, the pictures told apart, and when the first
# one was up (ms).
count_pictures() {
  awk -v now="$(( $(now_ms) - started_ms ))" '
    function close_hold(colour, held_ms) {
      if (held_ms < 800 || colour == "000000" || colour == last) return
      if (last == "") first = start; else changes++
      last = colour
      seen[colour] = 1
    }
    NR > 1 { close_hold(colour, $1 - start) }
    { start = $1; colour = $2 }
    END {
      if (NR > 0) close_hold(colour, now - start)
      n = 0
      for (c in seen) n++
      printf "%d %d %s\n", changes, n, (first == "" ? "-" : first)
    }' "$out/centre.log"
}

rss_start=""
rss_max=0
# The lowest and highest VmRSS of the minute under way, and the lowest of
# the second and of the last full minute.
low=""
high=0
low_second=""
low_last=""
next_minute=$((started + 60))
ends=$((started + minutes * 60))
minute=0
crashed=""
while :; do
  now=$(date +%s)
  if ! kill -0 "$saverpid" 2>/dev/null; then
    crashed=yes
    break
  fi
  if [ -z "$rss_start" ] && [ "$(count_pictures | cut -d' ' -f3)" != - ]; then
    rss_start=$(rss "$saverpid")
    "$x11shot" "$out/start.png" || true
    echo "soak: first picture up after $((now - started)) s; VmRSS $rss_start kB"
  fi
  r=$(rss "$saverpid")
  if [ "$r" -gt 0 ]; then
    if [ -z "$low" ] || [ "$r" -lt "$low" ]; then low=$r; fi
    [ "$r" -gt "$high" ] && high=$r
    [ "$r" -gt "$rss_max" ] && rss_max=$r
  fi
  if [ "$now" -ge "$next_minute" ]; then
    minute=$((minute + 1))
    next_minute=$((next_minute + 60))
    echo "soak: minute $minute: VmRSS $r kB (lowest ${low:-?}, highest $high in the minute)," \
         "$(count_pictures | cut -d' ' -f1) picture changes"
    [ "$minute" -eq 2 ] && low_second=$low
    low_last=$low
    low=""
    high=0
  fi
  [ "$now" -ge "$ends" ] && break
  sleep 1
done
counts=$(count_pictures)
changes=$(echo "$counts" | cut -d' ' -f1)
pictures=$(echo "$counts" | cut -d' ' -f2)

rss_end=0
if [ -z "$crashed" ]; then
  rss_end=$(rss "$saverpid")
  [ "$rss_end" -gt "$rss_max" ] && rss_max=$rss_end
  "$x11shot" "$out/end.png" || true
  kill -TERM "$saverpid"
  tenths=0
  while kill -0 "$saverpid" 2>/dev/null && [ "$tenths" -lt 100 ]; do sleep 0.1; tenths=$((tenths + 1)); done
  if kill -0 "$saverpid" 2>/dev/null; then
    echo "soak: the saver did not end within 10 s of SIGTERM" >&2
    kill -KILL "$saverpid" 2>/dev/null || true
  fi
fi
status=0
wait "$saverpid" || status=$?
saverpid=""
kill "$sampler" 2>/dev/null || true
ran=$(( $(date +%s) - started ))

echo
echo "soak: ran ${ran} s ($minutes minutes asked) on $(nproc) cores," \
     "load average $(cut -d' ' -f1-3 /proc/loadavg), GLIBC_TUNABLES=${GLIBC_TUNABLES:-(none)}"
rate=$(awk -v c="$changes" -v t="$ran" 'BEGIN { printf "%.1f", c * 60 / t }')
echo "soak: picture changes: $changes ($rate a minute)," \
     "$pictures different pictures told apart of 4"
if [ -n "$crashed" ]; then
  echo "soak: CRASH: the saver ended by itself after ${ran} s with status $status" \
       "$([ "$status" -gt 128 ] && echo "(signal $((status - 128)))")"
else
  echo "soak: ended on SIGTERM with status $status"
fi
fatal='Sanitizer|runtime error:|terminate called|Segmentation fault|Aborted'
reports=$(grep -c -E "$fatal" "$out/saver.out" || true)
echo "soak: sanitizer or fatal reports in the player's output: $reports"
skipped=$(grep -c "skipped" "$out/saver.out" || true)
echo "soak: pictures the player skipped: $skipped"
echo "soak: VmRSS start ${rss_start:-?} kB, end $rss_end kB, highest $rss_max kB;" \
     "lowest in the second minute ${low_second:-?} kB, in the last ${low_last:-?} kB"

ok=yes
# The demo's pictures are sound: a skipped one means something went wrong.
[ -z "$crashed" ] && [ "$status" -eq 0 ] && [ "$reports" -eq 0 ] && [ "$skipped" -eq 0 ] &&
  [ "$changes" -gt 0 ] || ok=""
if ldd "$player" 2>/dev/null | grep -q libasan; then
  echo "soak: memory not judged: AddressSanitizer keeps freed memory in quarantine"
elif [ -n "$low_second" ] && [ "$minute" -ge 3 ]; then
  growth=$((low_last - low_second))
  echo "soak: growth of the lowest VmRSS from the second minute to the last: $growth kB" \
       "(limit $rss_limit_kb kB)"
  [ "$growth" -le "$rss_limit_kb" ] || ok=""
else
  echo "soak: too short to judge memory (three minutes at least)"
fi
[ -n "$ok" ] && echo "soak: PASS" && exit 0
echo "soak: FAIL (see $out/saver.out)"
exit 1
