#!/usr/bin/env bash
# skin-region-1080p: the skinned window's region built from generated backgrounds of 480 x 340 and
# 1920 x 1080 (rounded key-colour corners and a scatter of key-colour holes), offscreen.
# FIGURE = time(1920 x 1080) / time(480 x 340), fastest of 9 repetitions each; the pixel ratio is
# 12.7 and the goal at most 16. Raw figures: 1,000 and 10,000 log lines appended to the window's
# log (linear: a ratio near 10).
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark programs}"

csv=$(QT_QPA_PLATFORM=offscreen "$BENCH_BIN/updater_windows_bench" --benchmark_repetitions=9 \
      --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
echo "$csv" | grep -E '^"?BM_' >&2 || true

echo "$csv" | awk -F, '
  /_min"?,/ {
    name = $1; gsub(/"/, "", name)
    n = split(name, part, "/")
    if (part[1] == "BM_SkinRegion") region[part[2] "x" part[3]] = $3
    if (part[1] == "BM_SkinLogLines") logs[part[2]] = $3
  }
  END {
    printf "skin-region-1080p: %.2f 480x340=%.3fms 1920x1080=%.3fms log1000=%.2fms log10000=%.2fms log-ratio=%.2f\n",
      region["1920x1080"] / region["480x340"], region["480x340"], region["1920x1080"],
      logs["1000"], logs["10000"], logs["10000"] / logs["1000"]
  }'
