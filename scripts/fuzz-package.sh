#!/bin/sh
# The package reader's fuzz target for a bounded time, 25 seconds unless
# given: the fuzzing that `make test` does after the tests (see fuzz.sh).
exec "$(dirname "$0")/fuzz.sh" "${1:-25}" package
