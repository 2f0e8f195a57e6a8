#!/usr/bin/env bash
# add-records-scaling: time of add_records for 10^7 interleaved records over the time for
# 10^6 (both beyond the caches, so the ratio measures the algorithm, not the cache), the larger
# ratio of the two interleaving patterns (two lines 'S'/'G' alternating; 1000 lines
# round-robin). Linear is 10; the goal is at most 11. The 10^5 times (inside the caches) are
# among the raw figures. Needs about 2.5 GB of memory.
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark programs}"

csv=$("$BENCH_BIN/add_records" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
      --benchmark_format=csv 2>/dev/null)
echo "$csv" | grep -E '^"?BM_' >&2 || true

# Fastest real time (ms) of each case, from lines like "BM_AddRecords/0/100000/real_time_min",...
echo "$csv" | awk -F, '
  /_min"?,/ {
    name = $1; gsub(/"/, "", name)
    split(name, part, "/")
    t[part[2] "/" part[3]] = $3
  }
  END {
    r0 = t["0/10000000"] / t["0/1000000"]
    r1 = t["1/10000000"] / t["1/1000000"]
    fig = (r0 > r1) ? r0 : r1
    printf "add-records-scaling: %.2f two-lines(1e5=%.2fms 1e6=%.2fms 1e7=%.2fms ratio=%.2f) thousand-lines(1e5=%.2fms 1e6=%.2fms 1e7=%.2fms ratio=%.2f)\n",
      fig, t["0/100000"], t["0/1000000"], t["0/10000000"], r0, t["1/100000"], t["1/1000000"], t["1/10000000"], r1
  }'
