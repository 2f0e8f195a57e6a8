#!/usr/bin/env bash
# bench/run.sh NAME : builds the optimised benchmark tree when needed, runs benchmark NAME and
# prints as its last line "NAME: FIGURE" followed by the raw figures.
# bench/run.sh with no name lists the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

name=${1:-}
scripts=bench/scripts
if [ -z "$name" ]; then
  echo "benchmarks:"; ls "$scripts" | sed -n 's/\.sh$//p' | sed 's/^/  /'; exit 0
fi
[ -f "$scripts/$name.sh" ] || { echo "no benchmark named $name" >&2; exit 2; }

tools/install-deps.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" >/dev/null
BENCH_BIN=$PWD/build/bench/bench exec bash "$scripts/$name.sh"
