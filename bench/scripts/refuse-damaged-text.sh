#!/usr/bin/env bash
# refuse-damaged-text: a text data file of 10^5 rows on 10^5 lines whose last row is damaged.
# FIGURE = time to refuse it / time to read the same rows without the bad one (fastest of seven
# repetitions each); the goal is at most 2.
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark programs}"

csv=$("$BENCH_BIN/refuse_damaged_text" --benchmark_format=csv 2>/dev/null | grep -E '^"?BM_' |
  grep -vE '_(mean|median|stddev|cv)"?,')
echo "$csv" >&2
echo "$csv" | awk -F, '
  {
    name = $1; gsub(/"/, "", name); split(name, part, "/")
    if (!(part[1] in t) || $3 < t[part[1]]) t[part[1]] = $3
  }
  END {
    printf "refuse-damaged-text: %.2f refuse_ms=%.2f read_ms=%.2f rows=100000 lines=100000\n",
      t["BM_RefuseText"] / t["BM_ReadText"], t["BM_RefuseText"], t["BM_ReadText"]
  }'
