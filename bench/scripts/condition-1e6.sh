#!/usr/bin/env bash
# remove_by_condition in counting mode with "mod(ID,2)==0" over 10^6 records against a bare loop
# that fills the twelve values and evaluates the same compiled formula.
# FIGURE = our time / bare-loop time (goal: at most 2).
set -euo pipefail
json=$("$BENCH_BIN/engine_bench" --benchmark_filter='BM_condition_count|BM_bare_loop' \
       --benchmark_format=json --benchmark_min_time=0.5 2>/dev/null)
# Benchmark name -> real time (ms), from the JSON one key per line.
time_of() {
  printf '%s\n' "$json" | awk -v want="\"$1\"," '
    $1 == "\"name\":" { hit = ($2 == want) }
    hit && $1 == "\"real_time\":" { sub(",", "", $2); print $2; exit }'
}
ours=$(time_of BM_condition_count/1000000)
bare=$(time_of BM_bare_loop/1000000)
awk -v ours="$ours" -v bare="$bare" 'BEGIN {
  printf "condition-1e6: %.2f remove_by_condition_count_1e6=%.3fms bare_loop_1e6=%.3fms records=1000000 formula=mod(ID,2)==0\n",
         ours / bare, ours, bare }'
