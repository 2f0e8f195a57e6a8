#!/usr/bin/env bash
# Installs what is missing, builds the release programs, lays out the program folder and starts
# TRX-Flux with the files named on the command line, or with the sample survey when none is named.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

exec "$PWD/build/release/bin/trx-flux" "$@"
