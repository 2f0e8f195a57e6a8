#!/usr/bin/env bash
# package-detect-1g: the start-up detection of an offline package (trailer read, archive opened in
# place, the list item extracted and loaded) on a generated package whose file item is 1 MiB and
# one whose item is 1 GiB (the same list). FIGURE = time(1 GiB) / time(1 MiB), medians of 9 runs.
# Goal: at most 1.5 (the archive is never copied out).
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark binaries}"
big_mb=${PACKAGE_BENCH_MB:-1024}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BENCH_BIN/updater_apply_bench" --make "$work/small" 1
"$BENCH_BIN/updater_apply_bench" --make "$work/big" "$big_mb"
small=$("$BENCH_BIN/updater_apply_bench" --detect "$work/small")
big=$("$BENCH_BIN/updater_apply_bench" --detect "$work/big")
figure=$(awk -v a="$big" -v b="$small" 'BEGIN { printf "%.2f", a / b }')
echo "package-detect-1g: $figure big=${big}s small=${small}s sizes=$(stat -c %s "$work/big"),$(stat -c %s "$work/small")"
