#!/usr/bin/env bash
# small-files: 250 and 500 files of 10 KB fetched one after another from nginx on loopback (plain
# http: our fetches verify TLS against the system's trusted certificates, which a loopback server
# cannot have). FIGURE = the 500/250 time ratio (linear: about 2).
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark binaries}"
csv=$("$BENCH_BIN/updater_fetch_bench" --benchmark_filter=BM_ManySmallFiles --benchmark_format=csv 2>/dev/null)
echo "$csv" | grep BM_ManySmallFiles
t250=$(echo "$csv" | awk -F, '/BM_ManySmallFiles\/250/ { print $3 }')
t500=$(echo "$csv" | awk -F, '/BM_ManySmallFiles\/500/ { print $3 }')
awk -v a="$t250" -v b="$t500" 'BEGIN { printf "small-files: %.2f 250=%.0fms 500=%.0fms per-file=%.1fms\n", b / a, a, b, b / 500 }'
