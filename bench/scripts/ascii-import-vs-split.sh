#!/usr/bin/env bash
# ascii-import-vs-split: time of AsciiImport::run (line scan, split, values, add_records) over a
# generated 11-column comma file of 10^6 lines, over the time of a plain loop that splits the
# same lines at commas and reads each number with std::from_chars. Goal: at most 3.
# Raw figures: growth 10^5 -> 10^6 (linear is 10), and the import of a file whose Line
# alternates every row over the same rows sorted (goal: at most 1.5).
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark programs}"

csv=$("$BENCH_BIN/ascii_import_bench" --benchmark_repetitions=3 \
      --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
echo "$csv" | grep -E '^"?BM_' >&2 || true

# Median real time (ms) of each case, from lines like "BM_AsciiImportRun/1000000/0/real_time_median".
echo "$csv" | awk -F, '
  /_median"?,/ {
    name = $1; gsub(/"/, "", name)
    sub(/\/real_time_median$/, "", name)
    t[name] = $3
  }
  END {
    run5 = t["BM_AsciiImportRun/100000/0"]; run6 = t["BM_AsciiImportRun/1000000/0"]
    sorted6 = t["BM_AsciiImportRun/1000000/1"]; peer6 = t["BM_CommaSplitFromChars/1000000"]
    printf "ascii-import-vs-split: %.2f import(1e5=%.1fms 1e6=%.1fms growth=%.2f) split-loop(1e6=%.1fms) alternating/sorted=%.2f (sorted 1e6=%.1fms)\n",
      run6 / peer6, run5, run6, run6 / run5, peer6, run6 / sorted6, sorted6
  }'
