#!/usr/bin/env bash
# open-many-lines: time to open a generated native text file of 10^5 survey lines of one
# reading each through the main window (offscreen) over the time for 10^4 lines (median of 3
# runs each). Linear is 10; the goal is at most 12. Raw figures: both times.
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark programs}"

csv=$(QT_QPA_PLATFORM=offscreen "$BENCH_BIN/open_many_lines_bench" --benchmark_repetitions=3 \
      --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
echo "$csv" | grep -E '^"?BM_' >&2 || true

# Median real time (ms) of each size, from lines like "BM_OpenManyLines/10000/iterations:1/real_time_median".
echo "$csv" | awk -F, '
  /_median"?,/ {
    name = $1; gsub(/"/, "", name)
    split(name, part, "/")
    t[part[2]] = $3
  }
  END {
    printf "open-many-lines: %.2f open(1e4=%.1fms 1e5=%.1fms)\n",
      t["100000"] / t["10000"], t["10000"], t["100000"]
  }'
