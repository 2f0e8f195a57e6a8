#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build, runs every test, then runs each
# fuzz target briefly. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

jobs=$(nproc)
cmake --preset test
cmake --build --preset test -j "$jobs"
# A test that fails is run once more before the run counts as failed: the screen tests drive real
# programs on their own X servers beside hundreds of others, and a loaded machine has once cut a
# program's X connection; a fault that fails twice still fails the run.
ctest --preset test -j "$jobs" --repeat until-pass:2

# Threaded code again under ThreadSanitizer (only the tests labelled "threads").
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
if ctest --preset tsan -N | grep -q "Total Tests: [1-9]"; then
  ctest --preset tsan -j "$jobs"
fi

# Short fuzz runs of the file readers and parsers.
tools/fuzz.sh "${FUZZ_SECONDS:-60}"
