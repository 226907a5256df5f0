#!/bin/sh
# The Windows saver's tests under Wine: the core's test programs and the
# Win32 backends' tests built for Windows and run by ctest through Wine,
# then the player end to end (tests/windows/player_e2e.sh). Everything runs
# in a private Wine prefix on a private Xvfb, both removed at the end.
#   windows-tests.sh [LINUX_BUILD]   (the Linux build holds x11shot)
#
# The saver ships as a 32-bit program and is tested as one where the
# machine runs 32-bit programs. A kernel without 32-bit support cannot run
# 32-bit Wine; the same sources are then built and tested for 64-bit
# Windows under 64-bit Wine, and the 32-bit build is only compiled.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
linux_build=$(cd "${1:-build}" && pwd)
jobs=${JOBS:-2}
cd "$root"

if [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
  wine=/usr/lib/wine/wine wineserver=/usr/lib/wine/wineserver32
  toolchain=cmake/mingw-i686.cmake build=build-windows
elif [ -x /usr/lib/wine/wine64 ] && /usr/lib/wine/wine64 --version >/dev/null 2>&1; then
  echo "windows-tests: this machine cannot run 32-bit programs; testing the 64-bit build of the same sources"
  wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver64
  toolchain=cmake/mingw-x86_64.cmake build=build-windows64
else
  echo "windows-tests: SKIPPED: Wine is not installed here (scripts/install-deps.sh installs it)"
  exit 0
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DSLIDESAVER_WERROR=ON -DSLIDESAVER_WINE="$wine"
fi
cmake --build "$build" -j "$jobs"

prefix=$(mktemp -d /tmp/slidesaver-wine.XXXXXX)
display=""
xvfb=""
cleanup() {
  [ -n "$display" ] && WINEPREFIX="$prefix/wine" "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT INT TERM

for n in $(seq 70 99); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  display=":$n"
  break
done
[ -n "$display" ] || { echo "windows-tests: no free X display"; exit 1; }
export DISPLAY="$display"
i=0
until xdotool getdisplaygeometry >/dev/null 2>&1; do
  i=$((i + 1))
  [ "$i" -lt 100 ] || { echo "windows-tests: Xvfb did not start"; exit 1; }
  sleep 0.1
done

# Wine plays sound through ALSA; a home of our own points ALSA's default
# device at its null output, so MCI has a device to play to and nothing is
# heard.
mkdir "$prefix/home"
printf 'pcm.!default {\n  type null\n}\n' > "$prefix/home/.asoundrc"
export HOME="$prefix/home"
export WINEPREFIX="$prefix/wine" WINELOADER="$wine" WINESERVER="$wineserver" WINE="$wine"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w

ctest --test-dir "$build" --output-on-failure
tests/windows/player_e2e.sh "$build" "$linux_build"
