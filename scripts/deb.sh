#!/bin/sh
# Builds the Debian packages slidesaver and slidesaver-windows from the tree
# as it is (uncommitted changes included, build folders left out) into OUT
# (build-deb by default). The tree is copied to OUT/slidesaver-VERSION and
# built there with dpkg-buildpackage, which leaves the .deb files, the
# .changes and the .buildinfo beside that copy, in OUT; the copy is removed
# after a good build unless KEEP_SOURCE=1.
#   JOBS=2 scripts/deb.sh [OUT]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build-deb}
jobs=${JOBS:-2}

command -v dpkg-buildpackage >/dev/null && command -v dh >/dev/null || {
  echo "deb: dpkg-buildpackage and debhelper are missing (scripts/install-deps.sh deb installs them)" >&2
  exit 1
}
"$top/scripts/check-version.sh"
version=$("$top/scripts/check-version.sh" --print)

mkdir -p "$out"
out=$(cd "$out" && pwd)
src=$out/slidesaver-$version
rm -rf "$src"
# What an earlier build left must not pass for this one's.
rm -f "$out"/slidesaver_* "$out"/slidesaver-windows_* "$out"/slidesaver-dbgsym_*
mkdir "$src"

cd "$top"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked and new files, as .gitignore leaves them; a tracked file deleted
  # in the tree is not there to copy, and is not missed.
  git ls-files -z --cached --others --exclude-standard |
    xargs -0 sh -c 'for f; do { [ -e "$f" ] || [ -L "$f" ]; } && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf "$src.tar"
else
  tar --exclude='./build*' --exclude='./obj-*' --exclude=./.git -cf "$src.tar" .
fi
tar -xf "$src.tar" -C "$src"
rm "$src.tar"

cd "$src"
dpkg-buildpackage -us -uc -b -j"$jobs"

cd "$out"
[ "${KEEP_SOURCE:-0}" = 1 ] || rm -rf "$src"
echo "deb: built into $out:"
ls -1 "$out"/*.deb
