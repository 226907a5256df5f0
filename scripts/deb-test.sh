#!/bin/sh
# The Debian packages end to end, in a temporary folder that is removed at
# the end: builds them from a copy of the tree (scripts/deb.sh), checks each
# package's file list, modes and fields with dpkg-deb, runs lintian (an
# error fails), installs both into a temporary root with `dpkg --root` (as
# root; otherwise unpacks them there with dpkg-deb), checks the installed
# programs' versions, makes savers with the installed slidesaver-pack for
# the installed Linux and Windows players and has `verify` accept them,
# runs the Linux saver on a private Xvfb, and, after `dpkg --root --purge`,
# checks that nothing of the packages is left.
# Not part of `make test` (the package build alone takes minutes): `make deb-test`.
# Given a folder of packages already built (`make deb` leaves them in
# build-deb), it tests those instead of building its own.
#   JOBS=2 scripts/deb-test.sh [DEB_DIR]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
for tool in dpkg-buildpackage dh dpkg-deb; do
  command -v "$tool" >/dev/null || {
    echo "deb-test: skipped, $tool is missing (scripts/install-deps.sh deb installs it)"
    exit 0
  }
done

version=$("$top/scripts/check-version.sh" --print)
arch=$(dpkg --print-architecture)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/slidesaver-deb-test.XXXXXX")
[ -n "$tmp" ] && [ -d "$tmp" ] || exit 1
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "deb-test: FAIL: $*" >&2
  failures=$((failures + 1))
}
started=$(date +%s)
elapsed() { echo "$(($(date +%s) - started))s"; }

# --- Build, in a copy of the tree.
if [ $# -gt 0 ]; then
  debs=$(cd "$1" && pwd)
  echo "deb-test: testing the packages in $debs"
else
  debs=$tmp/out
  JOBS=${JOBS:-2} "$top/scripts/deb.sh" "$debs" > "$tmp/build.log" 2>&1 || {
    tail -n 60 "$tmp/build.log" >&2
    echo "deb-test: FAIL: the package build failed" >&2
    exit 1
  }
  echo "deb-test: built in $(elapsed)"
fi
linux_deb=$debs/slidesaver_${version}_$arch.deb
windows_deb=$debs/slidesaver-windows_${version}_all.deb
for deb in "$linux_deb" "$windows_deb"; do
  [ -f "$deb" ] || {
    echo "deb-test: FAIL: no $deb; there: $(ls "$debs")" >&2
    exit 1
  }
done

# --- File lists: every file and link with its mode, exactly these.
expect_listing() {  # DEB "MODE PATH"...
  deb=$1
  shift
  printf '%s\n' "$@" | sort > "$tmp/want"
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sort > "$tmp/got"
  if ! cmp -s "$tmp/want" "$tmp/got"; then
    fail "$(basename "$deb"): file list differs (- expected, + built):"
    diff -u "$tmp/want" "$tmp/got" | sed -n '3,$p' >&2 || true
  fi
}
expect_listing "$linux_deb" \
  "-rwxr-xr-x ./usr/bin/slidesaver" \
  "-rwxr-xr-x ./usr/bin/slidesaver-pack" \
  "-rwxr-xr-x ./usr/bin/slidesaver-render" \
  "-rwxr-xr-x ./usr/bin/slidesaver-maker" \
  "-rw-r--r-- ./usr/share/applications/slidesaver-maker.desktop" \
  "-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/slidesaver-maker.svg" \
  "-rw-r--r-- ./usr/share/man/man1/slidesaver-maker.1.gz" \
  "-rw-r--r-- ./usr/share/doc/slidesaver/README.md.gz" \
  "-rw-r--r-- ./usr/share/doc/slidesaver/changelog.gz" \
  "-rw-r--r-- ./usr/share/doc/slidesaver/copyright" \
  "-rw-r--r-- ./usr/share/man/man1/slidesaver-pack.1.gz" \
  "-rw-r--r-- ./usr/share/man/man1/slidesaver-render.1.gz" \
  "-rw-r--r-- ./usr/share/man/man1/slidesaver.1.gz" \
  "-rw-r--r-- ./usr/share/xscreensaver/config/slidesaver.xml"
expect_listing "$windows_deb" \
  "-rw-r--r-- ./usr/share/doc/slidesaver-windows/changelog.gz" \
  "-rw-r--r-- ./usr/share/doc/slidesaver-windows/copyright" \
  "-rw-r--r-- ./usr/share/slidesaver/windows/slidesaver-pack.exe" \
  "-rw-r--r-- ./usr/share/slidesaver/windows/slidesaver.scr"

# --- Control fields: the changelog's version; dependencies found by
# dh_shlibdeps (Qt, libjpeg, PAM) plus the dlopened SDL2_mixer.
field() { dpkg-deb -f "$1" "$2"; }
for deb in "$linux_deb" "$windows_deb"; do
  [ "$(field "$deb" Version)" = "$version" ] || fail "$(basename "$deb"): Version $(field "$deb" Version)"
done
[ "$(field "$linux_deb" Architecture)" = "$arch" ] ||
  fail "slidesaver: Architecture $(field "$linux_deb" Architecture)"
[ "$(field "$windows_deb" Architecture)" = all ] ||
  fail "slidesaver-windows: Architecture $(field "$windows_deb" Architecture)"
depends=$(field "$linux_deb" Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libjpeg62-turbo libpam0g \
  libsdl2-mixer-2.0-0; do
  case ", $depends," in
    *", $lib "* | *", $lib,"*) ;;
    *) fail "slidesaver: Depends lacks $lib: $depends" ;;
  esac
done

# --- lintian: errors fail; everything it says is shown.
if command -v lintian >/dev/null; then
  lintian "$linux_deb" "$windows_deb" 2>&1 | grep -v 'root privileges' > "$tmp/lintian" || true
  sed 's/^/lintian: /' "$tmp/lintian"
  if grep -q '^E: ' "$tmp/lintian"; then fail "lintian reports errors"; fi
else
  echo "deb-test: lintian is missing, not run"
fi

# --- Install into a temporary root.
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
if [ "$(id -u)" -eq 0 ]; then
  how="dpkg --root"
  # The temporary root holds none of the libraries: the programs run with
  # the machine's, which the build needed anyway.
  dpkg --root="$root" --force-depends -i "$linux_deb" "$windows_deb" > "$tmp/dpkg.log" 2>&1 || {
    cat "$tmp/dpkg.log" >&2
    fail "dpkg --root -i failed"
  }
else
  how="dpkg-deb -x (not root)"
  dpkg-deb -x "$linux_deb" "$root"
  dpkg-deb -x "$windows_deb" "$root"
fi
echo "deb-test: installed with $how in $(elapsed)"
bin=$root/usr/bin
win=$root/usr/share/slidesaver/windows

"$top/scripts/check-version.sh" "$bin/slidesaver" "$bin/slidesaver-pack" "$bin/slidesaver-render" "$bin/slidesaver-maker" \
  "$win/slidesaver.scr" "$win/slidesaver-pack.exe" || fail "the installed programs' versions"

# --- Savers made by the installed tools, from pictures the installed
# slidesaver-render draws. Everything per-user stays in the folder.
home=$tmp/home
mkdir -p "$home/run"
chmod 700 "$home/run"
export QT_QPA_PLATFORM=offscreen HOME="$home" XDG_CONFIG_HOME="$home/config" \
  XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
if ! { "$bin/slidesaver-render" gradient --style 3 --size 320x200 --from '#102040' --to '#f0c020' \
         -o "$tmp/one.bmp" &&
       "$bin/slidesaver-render" gradient --style 8 --size 200x320 --from '#20a040' --to '#ffffff' \
         -o "$tmp/two.png"; }; then
  fail "slidesaver-render could not draw the pictures"
fi

make_saver() {  # NAME PLAYER [create options...]: makes, verifies and compares tmp/NAME
  name=$1
  player=$2
  shift 2
  if "$bin/slidesaver-pack" create -o "$tmp/$name" --title "Package test" "$@" \
       "$tmp/one.bmp" "$tmp/two.png" > "$tmp/pack.log" 2>&1; then
    "$bin/slidesaver-pack" verify "$tmp/$name" || fail "verify refused $name"
    size=$(stat -c %s "$player")
    cmp -s -n "$size" "$player" "$tmp/$name" || fail "$name does not start with $player"
  else
    cat "$tmp/pack.log" >&2
    fail "slidesaver-pack create $name failed"
  fi
}
# Without --player the tool takes the slidesaver beside it: the installed one.
make_saver linux.scr "$bin/slidesaver" --seconds 2 --effects 1-108
make_saver windows.scr "$win/slidesaver.scr" --player "$win/slidesaver.scr"

# --- The Linux saver on a private Xvfb: it covers the screen, runs, and
# ends with status 0 on SIGTERM.
if [ ! -x "$tmp/linux.scr" ]; then
  echo "deb-test: no Linux saver was made, none is run"
elif command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null; then
  printf '%s\n' '#!/bin/sh' \
    'SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb "$1" /s > "$2.out" 2>&1 &' \
    'saver=$!' \
    'sleep 4' \
    'xwininfo -root -tree > "$2.tree"' \
    'kill -0 "$saver" 2>/dev/null || { wait "$saver"; echo "the saver ended early: $?"; exit 1; }' \
    'kill -TERM "$saver"' \
    'wait "$saver"' > "$tmp/run-saver.sh"
  if xvfb-run -a -s "-screen 0 1280x720x24" sh "$tmp/run-saver.sh" "$tmp/linux.scr" "$tmp/saver" \
       > "$tmp/xvfb.log" 2>&1; then
    if ! grep -q ' 1280x720+0+0 ' "$tmp/saver.tree"; then
      cat "$tmp/saver.tree" >&2
      fail "no full-screen window while the saver ran"
    fi
  else
    cat "$tmp/xvfb.log" "$tmp/saver.out" >&2 || true
    fail "the saver did not run and end with status 0"
  fi
else
  echo "deb-test: xvfb-run or xwininfo missing, the saver is not run"
fi

# --- Removal leaves nothing of the packages.
if [ "$(id -u)" -eq 0 ]; then
  dpkg --root="$root" --purge slidesaver slidesaver-windows > "$tmp/dpkg.log" 2>&1 || {
    cat "$tmp/dpkg.log" >&2
    fail "dpkg --root --purge failed"
  }
  left=$(cd "$root" && find . -mindepth 1 ! -path ./var ! -path ./var/lib ! -path ./var/lib/dpkg \
    ! -path './var/lib/dpkg/*')
  [ -z "$left" ] || fail "left after --purge: $left"
fi

if [ "$failures" -ne 0 ]; then
  echo "deb-test: $failures failure(s) in $(elapsed)" >&2
  exit 1
fi
echo "deb-test: slidesaver and slidesaver-windows $version passed in $(elapsed)"
