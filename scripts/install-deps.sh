#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need;
# with the argument `deb` also Debian's packaging tools, for `make deb`.
# Idempotent: packages already present are not touched, and apt-get is not
# called at all when nothing is missing.
set -eu

PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev qt6-base-dev libsdl2-mixer-dev timgm6mb-soundfont
  xvfb xauth xdotool fonts-noto-cjk libjpeg-turbo-progs
  xscreensaver x11-utils x11-xserver-utils libpam0g-dev libxcb-randr0-dev libxdamage-dev
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 wine64
  qemu-user-static g++-multilib pkgconf libx11-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libfluidsynth-dev ffmpeg
  libheif-dev libwebp-dev libavif-dev libtiff-dev
  libheif-examples webp libavif-bin libtiff-tools libimage-exiftool-perl"
for group in "$@"; do
  case "$group" in
    deb) PACKAGES="$PACKAGES dpkg-dev debhelper lintian" ;;
    *) echo "install-deps: unknown group '$group' (known: deb)" >&2; exit 2 ;;
  esac
done

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

echo "installing:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# The Windows saver's tests run its 32-bit programs under Wine.
case "$missing" in
  *:i386*)
    dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
    ;;
esac
# Another apt-get on the machine is waited for instead of failing at once.
LOCK_WAIT="-o DPkg::Lock::Timeout=900"
# shellcheck disable=SC2086
$SUDO apt-get $LOCK_WAIT update -qq
# shellcheck disable=SC2086
$SUDO apt-get $LOCK_WAIT install -y -qq --no-install-recommends $missing
