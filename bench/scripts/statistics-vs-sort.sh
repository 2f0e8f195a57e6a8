#!/usr/bin/env bash
# compute_statistics over 10^6 records (exact median included) against std::sort of a copy of
# the same values; also 10^5 records to show the cost grows linearly.
# FIGURE = sort time / our time at 10^6 records (goal: at least 3).
set -euo pipefail
json=$("$BENCH_BIN/engine_bench" --benchmark_filter='BM_statistics|BM_sort_copy' \
       --benchmark_format=json --benchmark_min_time=0.5 2>/dev/null)
# Benchmark name -> real time (ms), from the JSON one key per line.
time_of() {
  printf '%s\n' "$json" | awk -v want="\"$1\"," '
    $1 == "\"name\":" { hit = ($2 == want) }
    hit && $1 == "\"real_time\":" { sub(",", "", $2); print $2; exit }'
}
ours=$(time_of BM_statistics/1000000)
ours_small=$(time_of BM_statistics/100000)
sorted=$(time_of BM_sort_copy/1000000)
peer="libstdc++ of g++ $(g++ -dumpfullversion 2>/dev/null || echo unknown)"
awk -v ours="$ours" -v small="$ours_small" -v sorted="$sorted" -v peer="$peer" 'BEGIN {
  printf "statistics-vs-sort: %.2f statistics_1e6=%.3fms statistics_1e5=%.3fms growth_1e5_to_1e6=%.2fx sort_copy_1e6=%.3fms peer=std::sort (%s)\n",
         sorted / ours, ours, small, ours / small, sorted, peer }'
