#!/usr/bin/env bash
# Installs what is missing, builds the release programs, lays out the program folder and starts
# TRX-Flux with the files named on the command line, or with the sample survey when none is named.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

if [ "$#" -eq 0 ]; then
  sample=build/release/sample/sample-survey.trx
  if [ ! -f "$sample" ]; then
    mkdir -p "$(dirname "$sample")"
    build/release/bin/trx-sample "$sample"
  fi
  set -- "$PWD/$sample"
fi
exec "$PWD/build/release/bin/trx-flux" "$@"
