#!/usr/bin/env bash
# welcome-list-fill: the wizard's welcome list filled from a generated update list of 1,000 and
# of 10,000 entries, offscreen (one model reset per fill). FIGURE = time(10,000) / time(1,000),
# fastest of 7 repetitions each. Linear is 10; the goal is at most 12.
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark programs}"

csv=$(QT_QPA_PLATFORM=offscreen "$BENCH_BIN/updater_wizard_bench" --benchmark_repetitions=7 \
      --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
echo "$csv" | grep -E '^"?BM_' >&2 || true

echo "$csv" | awk -F, '
  /_min"?,/ {
    name = $1; gsub(/"/, "", name)
    split(name, part, "/")
    t[part[2]] = $3
  }
  END {
    printf "welcome-list-fill: %.2f 1000=%.3fms 10000=%.3fms\n",
      t["10000"] / t["1000"], t["1000"], t["10000"]
  }'
