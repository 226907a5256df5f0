#!/bin/sh
# The Windows saver's tests under Wine: the core's test programs and the
# Win32 backends' tests built for Windows and run by ctest through Wine,
# then the player end to end (tests/windows/player_e2e.sh). Everything runs
# in a private Wine prefix on a private Xvfb, both removed at the end.
#   windows-tests.sh [LINUX_BUILD]   (the Linux build holds x11shot)
#
# The saver ships as a 32-bit program and is tested as one, in one of
# three ways, said in one line at the start:
#   native  the kernel runs i386 programs: 32-bit Wine as it is;
#   qemu    it does not, but qemu's user-mode emulator can: i386 programs
#           are handed to qemu-i386-static through binfmt_misc for this run
#           only (a private binfmt_misc in a user namespace where the
#           kernel has one, else the machine's, as root, undone at the end);
#   64-bit  neither (not root, no emulator): the same sources built for
#           64-bit Windows and tested under 64-bit Wine.
# SLIDESAVER_WINE_WAY=native|qemu|64 picks one instead.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
linux_build=$(cd "${1:-build}" && pwd)
jobs=${JOBS:-2}
cd "$root"
started=$(date +%s)
wine32=/usr/lib/wine/wine
wine64=/usr/lib/wine/wine64
qemu=/usr/bin/qemu-i386-static
build=build-windows
emulated=$build/emulation

elapsed() { echo $(($(date +%s) - started)); }

# Whether some binfmt_misc entry in sight hands i386 programs to an emulator.
i386_emulated() {
  grep -qs '^magic 7f454c46010101.*0300$' /proc/sys/fs/binfmt_misc/* 2>/dev/null
}

# The entry that hands i386 executables and shared objects (e_type 2 or 3,
# e_machine 3) to qemu; P keeps argv[0], O opens the program for qemu, F
# opens qemu now, so it is found in any mount namespace.
register_qemu() {  # BINFMT_DIR NAME
  printf '%s' ":$2:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\
\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$qemu:POF" \
    > "$1/register"
}

# The helpers for the emulated run, built for i386 and x86-64 (gcc -m32 is
# g++-multilib's): the preload library that gives Wine the kernel's answer
# to MAP_FIXED_NOREPLACE, found by each dynamic loader as DIR/$LIB/..., and
# the probe whether threads keep their TLS across signals.
build_emulation_helpers() {
  mkdir -p "$emulated/lib/i386-linux-gnu" "$emulated/lib/x86_64-linux-gnu"
  gcc -m32 -O2 -shared -fPIC -o "$emulated/lib/i386-linux-gnu/libqemu_noreplace.so" \
    tests/windows/qemu_noreplace.c -ldl &&
  gcc -O2 -shared -fPIC -o "$emulated/lib/x86_64-linux-gnu/libqemu_noreplace.so" \
    tests/windows/qemu_noreplace.c -ldl &&
  gcc -m32 -O1 -pthread -o "$emulated/qemu_tls_probe" tests/windows/qemu_tls_probe.c
}

way=${SLIDESAVER_WINE_WAY:-}
if [ "${SLIDESAVER_WINE_BINFMT:-}" = private ]; then
  # This copy of the script runs in the user namespace made below: its own
  # binfmt_misc, gone with the namespace.
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  register_qemu /proc/sys/fs/binfmt_misc slidesaver-i386
  way=qemu
  how="binfmt_misc of a user namespace of this run"
elif [ -z "$way" ]; then
  if [ -x "$wine32" ] && ! i386_emulated && "$wine32" --version >/dev/null 2>&1; then
    way=native
  elif [ -x "$qemu" ] && command -v gcc >/dev/null; then
    way=qemu
  else
    way=64
  fi
fi

binfmt_entry=""
binfmt_mounted=""
if [ "$way" = qemu ] && [ -z "${how:-}" ]; then
  if ! build_emulation_helpers; then
    echo "windows-tests: cannot build the emulator's helpers (gcc -m32 needs g++-multilib)"
    way=64
  elif i386_emulated; then
    how="the machine's own binfmt_misc entry"
  elif unshare --user --map-root-user --mount \
         sh -c 'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc' 2>/dev/null; then
    SLIDESAVER_WINE_BINFMT=private exec unshare --user --map-root-user --mount \
      "$root/scripts/windows-tests.sh" "$linux_build"
  elif [ "$(id -u)" -eq 0 ]; then
    if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
      mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
      binfmt_mounted=1
    fi
    binfmt_entry=slidesaver-i386-$$
    register_qemu /proc/sys/fs/binfmt_misc "$binfmt_entry"
    how="the machine's binfmt_misc, registered until the end of this run"
  else
    echo "windows-tests: i386 programs need qemu through binfmt_misc, which takes root here"
    way=64
  fi
fi
undo_binfmt() {
  [ -n "$binfmt_entry" ] && echo -1 > "/proc/sys/fs/binfmt_misc/$binfmt_entry" 2>/dev/null || true
  [ -n "$binfmt_mounted" ] && umount /proc/sys/fs/binfmt_misc 2>/dev/null || true
}

if [ "$way" = 64 ] && ! { [ -x "$wine64" ] && "$wine64" --version >/dev/null 2>&1; }; then
  echo "windows-tests: SKIPPED: Wine is not installed here (scripts/install-deps.sh installs it)"
  undo_binfmt
  exit 0
fi

# ctest and the end-to-end test run Wine through this one file, so the tree
# is configured the same whichever way it runs.
case $way in
  native)
    toolchain=cmake/mingw-i686.cmake loader=$wine32 wineserver=/usr/lib/wine/wineserver32
    echo "windows-tests: the 32-bit build under 32-bit Wine, natively"
    ;;
  qemu)
    toolchain=cmake/mingw-i686.cmake loader=$wine32 wineserver=/usr/lib/wine/wineserver32
    echo "windows-tests: the 32-bit build under 32-bit Wine through qemu-i386 ($($qemu --version |
      head -1 | sed 's/.*version \([^ ]*\).*/qemu \1/'); $how)"
    ;;
  64)
    build=build-windows64
    toolchain=cmake/mingw-x86_64.cmake loader=$wine64 wineserver=/usr/lib/wine/wineserver64
    echo "windows-tests: i386 programs cannot run here, natively or through qemu; testing the 64-bit build" \
      "of the same sources under 64-bit Wine"
    ;;
esac
mkdir -p "$build"
wine=$root/$build/wine
{
  echo '#!/bin/sh'
  if [ "$way" = qemu ]; then
    # shellcheck disable=SC2016
    echo "LD_PRELOAD='$root/$emulated/\$LIB/libqemu_noreplace.so' exec $loader \"\$@\""
  else
    echo "exec $loader \"\$@\""
  fi
} > "$wine"
chmod +x "$wine"

if ! grep -qs "^SLIDESAVER_WINE:STRING=$wine\$" "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DSLIDESAVER_WERROR=ON -DSLIDESAVER_WINE="$wine" --no-warn-unused-cli > /dev/null
fi
cmake --build "$build" -j "$jobs"
built=$(elapsed)

prefix=$(mktemp -d /tmp/slidesaver-wine.XXXXXX)
display=""
xvfb=""
cleanup() {
  [ -n "$display" ] && WINEPREFIX="$prefix/wine" "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$prefix"
  undo_binfmt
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
export WINEPREFIX="$prefix/wine" WINELOADER="$loader" WINESERVER="$wineserver" WINE="$wine"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w
booted=$(elapsed)

# Under an emulator whose threads lose their TLS across signals (qemu 7.2:
# tests/windows/qemu_tls_probe.c shows it without Wine), every Wine program
# that starts threads while Wine signals them dies sooner or later: a saver
# with music within seconds, and the test programs of the dialog, the
# package, the saver window, the tools and the Win32 backends of pictures,
# shell, media and forms, transitions run together ("uncaught target signal 11", "stack smashing
# detected", a hang at exit). Those are skipped there,
# and said so; they run natively and under 64-bit Wine.
skip=""
if [ "$way" = qemu ] && ! "$emulated/qemu_tls_probe" 500 >/dev/null 2>&1; then
  export SLIDESAVER_WINE_NO_MUSIC="qemu-i386 loses a thread's TLS across signals (qemu_tls_probe)"
  skip="^(test_panel|test_package|test_slideshow|test_tools|test_pictures|test_shell|test_media|test_forms|test_transitions_together)\$"
  echo "windows-tests: skipped under this emulator: test_panel, test_package, test_slideshow, test_tools," \
    "test_pictures, test_shell, test_media, test_forms, test_transitions_together and the music check:" \
    "$SLIDESAVER_WINE_NO_MUSIC"
fi

status=0
# One at a time: the programs share the prefix's Windows folder (two at a
# time, the wallpaper test once found another's file at its target).
ctest --test-dir "$build" --output-on-failure ${skip:+-E "$skip"} || status=1
tested=$(elapsed)
tests/windows/player_e2e.sh "$build" "$linux_build" || status=1
echo "windows-tests: $way: build ${built}s, Wine prefix $((booted - built))s, test programs" \
  "$((tested - booted))s, end to end $(($(elapsed) - tested))s"
exit $status
