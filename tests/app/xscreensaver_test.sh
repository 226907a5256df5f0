#!/bin/sh
# The player as an xscreensaver hack: a real xscreensaver daemon on a private
# Xvfb runs "slidesaver --package SAVER --root" from its programs list, and
# the saver's picture must show in the window the daemon gives it.
#
#   xscreensaver_test.sh PLAYER PACK RENDER X11SHOT OUTDIR
#
# xscreensaver refuses to run as root, so the daemon and its X server run as
# an ordinary user this test makes and removes again, also on failure; that
# takes root. Exit status 77 (skipped) without root or without xscreensaver.
# Leaves OUTDIR/xscreensaver-hack.png, a screenshot of the running saver,
# and OUTDIR/xscreensaver.log, what the daemon said.
set -eu

if [ $# -ne 5 ]; then
  echo "usage: xscreensaver_test.sh PLAYER PACK RENDER X11SHOT OUTDIR" >&2
  exit 2
fi
player=$(realpath "$1")
pack=$2
render=$3
x11shot=$4
outdir=$5

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: this test makes a user to run xscreensaver as (it refuses root), which needs root"
  exit 77
fi
for tool in xscreensaver xscreensaver-command Xvfb xdpyinfo xwininfo xprop useradd userdel setpriv; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

# --- A user of our own, removed with everything it runs when the test ends.
user="ssxs$$"
work=$(mktemp -d /tmp/slidesaver-xscreensaver.XXXXXX)
chmod 755 "$work"
home=$work/home
xvfb=""
daemon=""
made_user=""
cleanup() {
  status=$?
  # Each process this test started, by its id, then whatever the daemon
  # started for the user and left behind.
  for pid in $daemon $xvfb; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$made_user" ]; then
    for pid in $(pgrep -u "$user" 2>/dev/null || true); do kill "$pid" 2>/dev/null || true; done
    sleep 0.5
    for pid in $(pgrep -u "$user" 2>/dev/null || true); do kill -KILL "$pid" 2>/dev/null || true; done
    userdel -r "$user" 2>/dev/null || userdel "$user" || true
  fi
  wait 2>/dev/null || true
  cp "$work/xscreensaver.log" "$outdir/xscreensaver.log" 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
useradd -m -d "$home" -s /bin/sh "$user"
made_user=yes
# The build tree may lie where only its owner can enter (a home folder, a
# mktemp -d clone): the user runs a copy of the player from our work folder.
mkdir "$work/bin"
cp "$player" "$work/bin/slidesaver"
chmod 755 "$work/bin" "$work/bin/slidesaver"
player=$work/bin/slidesaver
uid=$(id -u "$user")
gid=$(id -g "$user")
# Runs a command as the user with a clean environment of its own.
as_user() {
  setpriv --reuid="$uid" --regid="$gid" --init-groups -- env -i HOME="$home" USER="$user" \
    LOGNAME="$user" PATH=/usr/local/bin:/usr/bin:/bin DISPLAY=":$n" XDG_RUNTIME_DIR="$home/run" \
    SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "$@"
}

# --- The saver: one red 320 x 240 picture, centred on a flat blue
# background, no transition, so the screen holds still.
"$render" gradient --style 1 --size 320x240 --from '#e01010' --to '#e01010' -o "$work/red.bmp"
"$pack" create -o "$home/hack.scr" --player "$player" --title "xscreensaver hack test" \
  --gradient 1 --color1 '#1030c0' --color2 '#1030c0' --effects 0 --seconds 60 --mute \
  "$work/red.bmp" >/dev/null
mkdir -p "$home/run" "$home/fb"
chmod 700 "$home/run"
cat >"$home/.xscreensaver" <<EOF
timeout:	1:00:00
cycle:		0:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
mode:		one
selected:	0
programs:	$player --package $home/hack.scr --root
EOF
chown -R "$user:" "$home"

# --- The user's X server; its screen is also a file, read for the check.
width=640
height=480
# The user's server puts its socket beside root's; the folder must be there
# for everyone, as root's X servers leave it.
mkdir -p /tmp/.X11-unix
chmod 1777 /tmp/.X11-unix
# Another test may take the display number between the look and the start:
# then the next free one is tried.
n=120
started=""
for attempt in 1 2 3 4 5; do
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  as_user Xvfb ":$n" -screen 0 "${width}x${height}x24" -nolisten tcp -fbdir "$home/fb" \
    >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  tries=0
  until xdpyinfo -display ":$n" >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if xdpyinfo -display ":$n" >/dev/null 2>&1; then
    started=yes
    break
  fi
  kill "$xvfb" 2>/dev/null || true
  n=$((n + 1))
done
if [ -z "$started" ]; then
  echo "FAIL: Xvfb :$n did not start"; cat "$work/xvfb.log"; exit 1
fi

as_user xscreensaver --no-splash --verbose >"$work/xscreensaver.log" 2>&1 &
daemon=$!
# Ready once it has put its status on the root window. Asked with
# xscreensaver-command before that, now and then the daemon ended itself
# (status 1, nothing in its log); xprop only reads.
tries=0
until as_user xprop -root _SCREENSAVER_STATUS 2>/dev/null | grep -q '='; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$daemon" 2>/dev/null; then
    echo "FAIL: the xscreensaver daemon did not start"; cat "$work/xscreensaver.log"; exit 1
  fi
  sleep 0.1
done
as_user xscreensaver-command -activate

# --- The picture where it belongs: red in the middle, blue around it.
fb=$home/fb/Xvfb_screen0
field() { od -An -tu4 --endian=big -j "$1" -N 4 "$fb" | tr -d ' '; }
pixels=$(( $(field 0) + $(field 76) * 12 ))
stride=$(field 48)
# The pixel at (x, y) as RRGGBB; the screen keeps it as blue, green, red.
pixel() {
  od -An -tx1 -j $(( pixels + $2 * stride + $1 * 4 )) -N 3 "$fb" | awk '{ print $3 $2 $1 }'
}
cx=$((width / 2))
cy=$((height / 2))
# Inside the picture near its edges, and just outside it.
inside="$cx,$cy $((cx - 150)),$cy $((cx + 150)),$((cy + 110))"
outside="10,10 $((cx - 170)),$cy $cx,$((cy + 130)) $((width - 10)),$((height - 10))"
shows_saver() {
  for p in $inside; do [ "$(pixel "${p%,*}" "${p#*,}")" = e01010 ] || return 1; done
  for p in $outside; do [ "$(pixel "${p%,*}" "${p#*,}")" = 1030c0 ] || return 1; done
}
deadline=$(( $(date +%s) + 30 ))
until shows_saver; do
  if [ "$(date +%s)" -ge "$deadline" ]; then
    echo "FAIL: the saver's picture did not appear within 30 s; centre $(pixel $cx $cy)," \
         "corner $(pixel 10 10)"
    echo "--- the end of xscreensaver's log:"; tail -n 20 "$work/xscreensaver.log"
    DISPLAY=":$n" "$x11shot" "$outdir/xscreensaver-hack.png" || true
    exit 1
  fi
  sleep 0.1
done
DISPLAY=":$n" "$x11shot" "$outdir/xscreensaver-hack.png"
echo "the saver's picture is on screen: $outdir/xscreensaver-hack.png"

# --- It is our player, started by the daemon, drawing into the daemon's
# window: its window is a child of the one named in XSCREENSAVER_WINDOW.
saver=""
for pid in $(pgrep -u "$user"); do
  [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$player" ] && saver=$pid
done
if [ -z "$saver" ]; then
  echo "FAIL: no slidesaver process of $user runs"; exit 1
fi
args=$(tr '\0' ' ' <"/proc/$saver/cmdline")
window=$(tr '\0' '\n' <"/proc/$saver/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
echo "player pid $saver: $args"
echo "XSCREENSAVER_WINDOW=$window"
case " $args" in
  *" --root "*) ;;
  *) echo "FAIL: the daemon did not pass --root"; exit 1 ;;
esac
if [ -z "$window" ]; then
  echo "FAIL: the daemon set no XSCREENSAVER_WINDOW"; exit 1
fi
ours=""
for child in $(xwininfo -display ":$n" -children -id "$window" | awk '$1 ~ /^0x/ { print $1 }'); do
  owner=$(xprop -display ":$n" -id "$child" _NET_WM_PID 2>/dev/null | awk '{ print $NF }')
  [ "$owner" = "$saver" ] && ours=$child
done
if [ -z "$ours" ]; then
  echo "FAIL: no window of the player inside the daemon's window $window:"
  xwininfo -display ":$n" -children -id "$window"
  exit 1
fi
echo "the player's window $ours is a child of the daemon's window $window"
if ! grep -F "in pid $saver on window $window" "$work/xscreensaver.log"; then
  echo "FAIL: the daemon's log does not name pid $saver and window $window"; exit 1
fi
echo "--- the player's log:"
cat "$home/.local/state/slidesaver/errors.log"

# --- Unblanking ends the player (the daemon sends it SIGTERM).
as_user xscreensaver-command -deactivate >/dev/null
tries=0
while kill -0 "$saver" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "FAIL: the player still runs 10 s after the daemon unblanked"; exit 1
  fi
  sleep 0.1
done
sleep 0.5
if grep -E "pid $saver .*(abnormally|signal|crash|dumped)" "$work/xscreensaver.log"; then
  echo "FAIL: the daemon saw the player end badly"; exit 1
fi
echo "PASS: unblanking ended the player"
