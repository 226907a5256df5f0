#!/bin/sh
# The version has one home: the project() line of CMakeLists.txt, from which
# the programs' --version and the Windows programs' version resource are
# built. This checks that debian/changelog gives the package that version
# and, for each PROGRAM named, that the program says it too: a Linux program
# by its --version ("NAME VERSION"), a Windows one (.scr, .exe) by the
# FileVersion and ProductVersion strings of its version resource.
#   scripts/check-version.sh [PROGRAM...]   exit 0 when all agree, else 1
#   scripts/check-version.sh --print        the version, nothing checked
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)

version=$(sed -n 's/^project(slidesaver VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$top/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "check-version: no 'project(slidesaver VERSION x.y.z ...)' line in CMakeLists.txt" >&2
  exit 1
fi
if [ "${1:-}" = "--print" ]; then
  echo "$version"
  exit 0
fi

status=0
fail() {
  echo "check-version: $*" >&2
  status=1
}

# A native package: the changelog's version is the program's, no Debian
# revision after it.
changelog=$(sed -n '1s/^slidesaver (\([^)]*\)).*/\1/p' "$top/debian/changelog")
[ "$changelog" = "$version" ] ||
  fail "debian/changelog says '${changelog:-nothing}', CMakeLists.txt says '$version'"

for program in "$@"; do
  case "$program" in
    *.scr | *.exe)
      # The resource's strings are UTF-16: each value follows its name.
      for field in FileVersion ProductVersion; do
        said=$(strings -el "$program" | awk -v f="$field" 'found { print; exit } $0 == f { found = 1 }')
        [ "$said" = "$version" ] || fail "$program: $field is '${said:-missing}', not '$version'"
      done
      ;;
    *)
      name=$(basename "$program")
      said=$("$program" --version 2>&1) || fail "$program --version failed"
      [ "$said" = "$name $version" ] || fail "$program --version says '$said', not '$name $version'"
      ;;
  esac
done
[ "$status" -eq 0 ] && echo "check-version: $version in CMakeLists.txt, debian/changelog and $# programs"
exit "$status"
