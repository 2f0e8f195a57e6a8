#!/usr/bin/env bash
# Formula evaluation per record against muparser over the condition tool's formulas and a few
# more with function calls (10^6 records each; medians of five runs). FIGURE: the geometric mean
# over the formulas of muparser's time divided by ours (above 1 means faster). Raw figures: ns
# per record summed over the formulas for each engine, then the ratio of our time per record at
# 10^6 and at 10^5 records (1 means linear).
set -euo pipefail
bin=$BENCH_BIN/formula_vs_muparser
[ -x "$bin" ] || { echo "formula-vs-muparser: muparser not installed (libmuparser-dev)"; exit 1; }
# Medians of five runs each, interleaved at random: the machine may be shared.
csv=$("$bin" --benchmark_format=csv --benchmark_min_time=0.1 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep '^"BM_.*_median"')
echo "$csv"
echo "$csv" | awk -F, '
  { gsub(/"/, "", $1); sub(/_median$/, "", $1); split($1, p, "/"); eng = p[1]; f = p[2]; n = p[3]; unit = $5; gsub(/"/, "", unit)
    scale = unit == "ns" ? 1 : (unit == "us" ? 1e3 : (unit == "ms" ? 1e6 : 1e9))
    t[eng, f, n] = $3 * scale / n; seen[f] = 1 }
  END {
    logsum = 0; k = 0; ours = 0; mu = 0; ours_small = 0
    for (f in seen) {
      logsum += log(t["BM_muparser", f, 1000000] / t["BM_trx", f, 1000000]); k++
      ours += t["BM_trx", f, 1000000]; mu += t["BM_muparser", f, 1000000]; ours_small += t["BM_trx", f, 100000]
    }
    printf "formula-vs-muparser: %.3f ours_ns_per_record=%.2f muparser_ns_per_record=%.2f linearity=%.3f\n", exp(logsum / k), ours, mu, ours / ours_small }'
