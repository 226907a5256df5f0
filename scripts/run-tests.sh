#!/bin/sh
# Runs every test of a build. GUI tests get their own X server from the
# tests themselves; nothing here needs a display.
set -eu
build=${1:-build}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The version's homes agree: CMakeLists.txt, debian/changelog and what the
# programs print. (The package itself is tested by `make deb-test`.)
"$(dirname "$0")/check-version.sh" "$build/app/slidesaver" "$build/tools/slidesaver-pack" \
  "$build/tools/slidesaver-render"
ctest --test-dir "$build" --output-on-failure -j 2
# The Windows saver under Wine; says so and skips where Wine is missing.
"$(dirname "$0")/windows-tests.sh" "$build"
# The portable core's tests as i386 code.
"$(dirname "$0")/i386-core-tests.sh"
# The package reader's fuzz target, for a bounded time (clang only).
"$(dirname "$0")/fuzz-package.sh" "${FUZZ_SECONDS:-25}"
