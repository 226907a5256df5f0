#!/bin/bash
# The Windows player end to end under Wine, on the X server and in the Wine
# prefix that scripts/windows-tests.sh set up ($DISPLAY, $WINEPREFIX, $WINE):
# a saver made by the Windows slidesaver-pack runs full screen with "/s",
# shows its first picture and ends on a key; "/c" shows the settings dialog
# (screenshots kept) and Esc writes the eight values into Wine's registry;
# "/p" puts the player's window into a host's pane; "/c:HWND" makes the
# dialog that window's own.
#   player_e2e.sh WINDOWS_BUILD LINUX_BUILD
set -euo pipefail

winbuild=$(cd "$1" && pwd)
linux_build=$(cd "$2" && pwd)
x11shot="$linux_build/tests/support/x11shot"
player="$winbuild/app/slidesaver.scr"
pack="$winbuild/tools/slidesaver-pack.exe"
host="$winbuild/tests/support/peers/preview-host.exe"
shots="$winbuild/tests/windows/shots"
work=$(mktemp -d)
mkdir -p "$shots"
failures=0
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

# A 24-bit BMP of W x H (W a multiple of 4): the left half one colour, the
# right half another, each given as three octal escapes in B G R order.
bmp_halves() {
  local w=$1 h=$2 left=$3 right=$4 out=$5 row="$work/row" i
  : > "$row"
  for ((i = 0; i < w / 2; i++)); do printf "$left" >> "$row"; done
  for ((i = 0; i < w / 2; i++)); do printf "$right" >> "$row"; done
  {
    printf 'BM'; le32 $((54 + w * h * 3)); le32 0; le32 54
    le32 40; le32 "$w"; le32 "$h"; le16 1; le16 24; le32 0; le32 $((w * h * 3)); le32 2835; le32 2835
    le32 0; le32 0
    for ((i = 0; i < h; i++)); do cat "$row"; done
  } > "$out"
}

# Four seconds of 8-bit mono silence at 8000 Hz.
wav_silence() {
  { printf 'RIFF'; le32 $((36 + 32000)); printf 'WAVEfmt '; le32 16; le16 1; le16 1; le32 8000; le32 8000
    le16 1; le16 8; printf 'data'; le32 32000; head -c 32000 /dev/zero | tr '\0' '\200'; } > "$1"
}

# The colour at (x, y) of a binary PPM, as "R G B".
ppm_pixel() {
  local file=$1 x=$2 y=$3 width header
  width=$(head -c 20 "$file" | sed -n 2p | cut -d' ' -f1)
  header=$(head -n 3 "$file" | wc -c)
  od -An -tu1 -j $((header + (y * width + x) * 3)) -N3 "$file" | tr -s ' ' | sed 's/^ //'
}

# Whether the screen shows colour near "R G B" at (x, y), within 8 a channel.
screen_shows() {
  local x=$1 y=$2 want=$3 shot="$work/screen.ppm" got
  "$x11shot" "$shot" >/dev/null 2>&1 || return 1
  got=$(ppm_pixel "$shot" "$x" "$y")
  local -a have=($got) need=($want)
  local i d
  for i in 0 1 2; do
    d=$((have[i] - need[i]))
    ((d <= 8 && d >= -8)) || return 1
  done
}

wait_for() {  # SECONDS COMMAND...: polls until the command succeeds
  local until=$((SECONDS + $1))
  shift
  while ((SECONDS < until)); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}

running() { kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }

# The saver: one picture, red on the left and blue on the right, stretched
# over the screen; a green preview picture; a melody for MCI.
bmp_halves 64 48 '\000\000\377' '\377\000\000' "$work/halves.bmp"
bmp_halves 16 12 '\000\377\000' '\000\377\000' "$work/preview.bmp"
wav_silence "$work/quiet.wav"
saver="$work/WineTest.scr"
# Where the emulator cannot run a saver with music, windows-tests.sh says
# why in $SLIDESAVER_WINE_NO_MUSIC, and the saver is made without.
music=(--music "Z:$work/quiet.wav")
[ -n "${SLIDESAVER_WINE_NO_MUSIC:-}" ] && music=()
"$WINE" "$pack" create -o "Z:$saver" \
  --player "Z:$player" --title WineTest --seconds 60 --stretch --speed 7 --effects 1-20 \
  --preview "Z:$work/preview.bmp" "${music[@]}" "Z:$work/halves.bmp" \
  > "$work/pack.log" 2>&1 || { cat "$work/pack.log"; fail "slidesaver-pack.exe create"; }
[ -s "$saver" ] || { echo "no saver was made"; exit 1; }
echo "ok: slidesaver-pack.exe made a saver with the Windows player"

# /s: the first picture full screen, ended by a key.
start_saver() {
  # The pointer where the saver finds it when it starts, and nowhere else.
  xdotool mousemove 400 300
  "$WINE" "$saver" /s > "$work/saver.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  wait_for 40 screen_shows 200 300 "255 0 0" && screen_shows 600 300 "0 0 255"
}
# The melody is copied to SSSND.wav in the temporary folder for MCI as the
# saver starts, and removed when MCI reports that it has played to its end
# (ALSA's null output plays it faster than real time).
melody_file() { find "$WINEPREFIX/drive_c/users" -name 'SSSND.wav' 2>/dev/null | grep -q .; }
(for ((i = 0; i < 600; i++)); do
   if melody_file; then touch "$work/melody-seen"; break; fi
   sleep 0.05
 done) &
pids+=($!)
if start_saver; then
  echo "ok: /s shows the first picture across the whole screen"
  "$x11shot" "$shots/saver.png" >/dev/null 2>&1 || true
else
  "$x11shot" "$shots/saver-failed.png" >/dev/null 2>&1 || true
  fail "/s did not show the picture (screenshot: $shots/saver-failed.png)"
fi
if [ -n "${SLIDESAVER_WINE_NO_MUSIC:-}" ]; then
  echo "skipped: the melody played to its end: $SLIDESAVER_WINE_NO_MUSIC"
elif [ -e "$work/melody-seen" ] && wait_for 10 eval '! melody_file' && running "$pid"; then
  echo "ok: MCI played the melody to its end while the saver ran (its file is gone)"
else
  fail "the melody's file is still there: MCI did not report its end"
fi
sleep 1
xdotool key space
if wait_for 15 ended "$pid"; then echo "ok: /s ended on a key"; else fail "/s did not end on a key"; fi

# F2 makes the picture the wallpaper. Whether the saver still gets input
# once Wine's desktop has changed its wallpaper varies on a bare X server
# (sometimes the F2 release ends it, as it should, sometimes nothing
# reaches it), so this part checks the wallpaper only; ending on input is
# checked above.
start_saver || fail "/s did not show the picture again"
sleep 1
xdotool key F2
wallpaper="$WINEPREFIX/drive_c/windows/Screen Saver Wallpaper.bmp"
if wait_for 15 cmp -s "$wallpaper" "$work/halves.bmp"; then
  echo "ok: F2 copied the picture to C:\\windows\\Screen Saver Wallpaper.bmp"
else
  fail "F2 left no copy of the picture in C:\\windows"
fi
"$WINE" reg query 'HKCU\Control Panel\Desktop' > "$work/desktop.txt" 2>&1 || true
tr -d '\r' < "$work/desktop.txt" > "$work/desktop-unix.txt"
if grep -Eq '^ +Wallpaper +REG_SZ +C:.windows.Screen Saver Wallpaper.bmp$' "$work/desktop-unix.txt" &&
   grep -Eq '^ +WallpaperStyle +REG_SZ +2$' "$work/desktop-unix.txt"; then
  echo "ok: F2 wrote the wallpaper, stretched, into the desktop settings"
else
  fail "F2 did not write the desktop settings: $(grep -i wallpaper "$work/desktop-unix.txt" | tr '\n' ';')"
fi
if running "$pid"; then
  xdotool mousemove 100 100 sleep 0.3 mousemove 700 500
  wait_for 5 ended "$pid" || kill "$pid"
fi
wait "$pid" 2>/dev/null || true

# /c: the dialog, and Esc writes the settings.
"$WINE" reg delete 'HKCU\Software\Vistaloom\WineTest' /f > /dev/null 2>&1 || true
"$WINE" "$saver" /c > "$work/config.log" 2>&1 &
pid=$!
pids+=("$pid")
window=""
# The dialog's window: the saver's title on a client of the panel's size.
find_dialog() {
  local w
  window=""
  for w in $(xdotool search --onlyvisible --name '^WineTest$' 2>/dev/null); do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 531x305' && window=$w
  done
  [ -n "$window" ]
}
if wait_for 40 find_dialog; then
  sleep 1.5
  "$x11shot" --window "$window" "$shots/dialog-pictures.png" >/dev/null 2>&1 || true
  "$x11shot" --window "$window" "$work/dialog.ppm" >/dev/null 2>&1 || true
  size=$(head -c 20 "$work/dialog.ppm" | sed -n 2p)
  echo "ok: /c shows the dialog ($size, screenshot $shots/dialog-pictures.png)"
  # The other pages: their tabs are 70 pixels wide from (14, 14).
  for page in 1:effects 2:sound; do
    xdotool mousemove --window "$window" $((14 + 70 * ${page%%:*} + 35)) 24 click 1
    sleep 1
    "$x11shot" --window "$window" "$shots/dialog-${page#*:}.png" >/dev/null 2>&1 || true
  done
  # The about box over the dialog, closed by its button.
  xdotool mousemove --window "$window" 481 46 click 1
  about=""
  find_about() {
    about=$(xdotool search --onlyvisible --name '^关于$' 2>/dev/null | head -1)
    [ -n "$about" ]
  }
  if wait_for 10 find_about; then
    sleep 1
    "$x11shot" "$shots/about.png" >/dev/null 2>&1 || true
    xdotool mousemove --window "$about" 252 123 click 1
    if wait_for 10 eval '! find_about'; then
      echo "ok: the about box opens and closes"
    else
      fail "the about box stays"
    fi
  else
    fail "the about button opened no about box"
  fi
  # Beside the Linux dialog where its test has left its screenshots.
  for page in pictures effects sound; do
    linux_shot="$linux_build/tests/panel/dialog-$page.png"
    if [ -f "$linux_shot" ]; then
      "$x11shot" --beside "$linux_shot" "$shots/dialog-$page.png" "$shots/dialog-$page-linux-windows.png" \
        >/dev/null 2>&1 || true
    fi
  done
  # Back on the first page, Alt+D, the seconds label's letter, puts the
  # cursor in its spin edit, and what is typed there is saved (so Seconds
  # reads 9, not the package's 60).
  xdotool mousemove --window "$window" 49 24 click 1
  sleep 0.5
  xdotool key alt+d type 9
  sleep 0.5
  xdotool key Escape
  if wait_for 15 ended "$pid"; then
    echo "ok: Esc closed the dialog"
  else
    fail "Esc did not close the dialog"
  fi
  "$WINE" reg query 'HKCU\Software\Vistaloom\WineTest' > "$work/reg.txt" 2>&1 || true
  tr -d '\r' < "$work/reg.txt" > "$work/reg-unix.txt"
  for value in Seconds:REG_DWORD:0x9 Stretch:REG_DWORD:0x1 Resize:REG_DWORD:0x0 Loop:REG_DWORD \
               Mute:REG_DWORD:0x0 Effect:REG_SZ EffectSpeed:REG_DWORD:0x7 DesktopStart:REG_DWORD:0x0; do
    IFS=: read -r name type data <<< "$value"
    line=$(grep -E "^ +$name +" "$work/reg-unix.txt" || true)
    if [[ "$line" == *" $type "* && ( -z "$data" || "$line" == *" $data" ) ]]; then
      echo "ok: registry $name ${line##* $type }"
    else
      fail "registry value $name: '${line:-missing}'"
    fi
  done
else
  "$x11shot" "$shots/dialog-failed.png" >/dev/null 2>&1 || true
  fail "/c showed no dialog"
fi

# /p: the player's window inside the host's 152 x 112 pane. Wine does not
# show what one process draws in a window inside another process's window,
# so the host reports the child window the player made instead of the
# screen showing its picture; the screenshot is kept for looking.
"$WINE" "$host" "Z:$saver" 6000 > "$work/host.log" 2>&1 &
pid=$!
pids+=("$pid")
sleep 4
"$x11shot" "$shots/preview.png" >/dev/null 2>&1 || true
if wait_for 20 ended "$pid" && wait "$pid"; then
  echo "ok: the player ended with its pane"
else
  fail "the player did not end with the host's pane"
fi
if grep -q '^child 152x112 at 0,0 visible' "$work/host.log"; then
  echo "ok: /p put a visible 152x112 child window at the pane's corner"
else
  fail "/p: the host found $(grep -v ALSA "$work/host.log" | head -1)"
fi

# /c:HWND, as the display settings' Settings button starts the player: the
# dialog belongs to their window, sits centred on it, and that window takes
# no input until the dialog has closed.
"$WINE" "$host" "Z:$saver" 40000 /c > "$work/owned.log" 2>&1 &
pid=$!
pids+=("$pid")
if wait_for 60 ended "$pid" && wait "$pid"; then
  echo "ok: the dialog for a window closed and the player ended"
else
  fail "/c:HWND: the host saw $(grep -v ALSA "$work/owned.log" | tr '\n' ';')"
fi
if grep -Eq '^dialog owner host, centre offset -?[01],-?[01], window disabled' "$work/owned.log"; then
  echo "ok: /c:HWND: the dialog is owned by that window, centred on it, the window locked"
else
  fail "/c:HWND: $(grep '^dialog\|^no dialog' "$work/owned.log" || echo 'no report')"
fi
if grep -q '^after the dialog: player ended, window enabled' "$work/owned.log"; then
  echo "ok: /c:HWND: the window takes input again after the dialog"
else
  fail "/c:HWND: $(grep '^after' "$work/owned.log" || echo 'no report after the dialog')"
fi

if ((failures > 0)); then
  echo "$failures Windows end-to-end check(s) failed"
  exit 1
fi
echo "all Windows end-to-end checks passed"
