#!/bin/sh
# The portable core's tests as i386 code (tests/i386: the raster layer, the
# gradients, the transition engine and its 109 effects, -m32 with UBSan),
# run natively where the kernel runs i386 programs and through
# qemu-i386-static where it cannot (SLIDESAVER_I386_QEMU=1: through qemu
# in any case).
#   i386-core-tests.sh [BUILD_DIR]   (default build-i386)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build-i386}
jobs=${JOBS:-2}
started=$(date +%s)

if ! echo 'int main(void) { return 0; }' | gcc -m32 -x c -o /dev/null - 2>/dev/null; then
  echo "i386-core-tests: SKIPPED: gcc -m32 builds nothing here (scripts/install-deps.sh installs g++-multilib)"
  exit 0
fi
probe=$(mktemp /tmp/slidesaver-i386.XXXXXX)
echo 'int main(void) { return 0; }' | gcc -m32 -x c -o "$probe" -
if [ "${SLIDESAVER_I386_QEMU:-}" != 1 ] && "$probe" 2>/dev/null; then
  runner="" how="natively"
elif [ -x /usr/bin/qemu-i386-static ] && /usr/bin/qemu-i386-static "$probe"; then
  runner=/usr/bin/qemu-i386-static how="through qemu-i386-static"
else
  rm -f "$probe"
  echo "i386-core-tests: SKIPPED: i386 programs run here neither natively nor through qemu-i386-static"
  exit 0
fi
rm -f "$probe"
echo "i386-core-tests: the core's tests as i386 code, $how"

if ! grep -qs "^SLIDESAVER_I386_RUNNER:STRING=$runner\$" "$build/CMakeCache.txt"; then
  cmake -S tests/i386 -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g" \
    -DSLIDESAVER_I386_RUNNER="$runner" > /dev/null
fi
cmake --build "$build" -j "$jobs"
built=$(date +%s)
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
echo "i386-core-tests: build $((built - started))s, tests $(($(date +%s) - built))s"
