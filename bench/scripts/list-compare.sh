#!/usr/bin/env bash
# list-compare: 10k remote x 10k local list entries read from disk and compared (every second one
# changed), and the same with 20k. FIGURE = seconds for 10k (goal below 1); the 20k/10k ratio
# (goal about 2) follows.
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark binaries}"
csv=$("$BENCH_BIN/updater_fetch_bench" --benchmark_filter=BM_ListCompare --benchmark_format=csv 2>/dev/null)
echo "$csv" | grep BM_ListCompare
# Columns: name,iterations,real_time,cpu_time,time_unit,...
t10=$(echo "$csv" | awk -F, '/BM_ListCompare\/10000/ { print $3 }')
t20=$(echo "$csv" | awk -F, '/BM_ListCompare\/20000/ { print $3 }')
awk -v a="$t10" -v b="$t20" 'BEGIN { printf "list-compare: %.3f 10k=%.1fms 20k=%.1fms ratio=%.2f\n", a / 1000, a, b, b / a }'
