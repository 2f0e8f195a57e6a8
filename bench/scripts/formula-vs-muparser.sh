#!/usr/bin/env bash
# Formula evaluation per record against muparser over the condition tool's formulas (1e5
# records each; medians of five runs). FIGURE: our total time per record over all formulas divided by muparser's
# (below 1 means faster). Raw figures: ns per record for each engine, then the ratio of the
# time per record at 1e5 and at 1e4 records (1 means linear).
set -euo pipefail
bin=$BENCH_BIN/formula_vs_muparser
[ -x "$bin" ] || { echo "formula-vs-muparser: muparser not installed (libmuparser-dev)"; exit 1; }
# Medians of five runs each, interleaved at random: the machine may be shared.
csv=$("$bin" --benchmark_format=csv --benchmark_min_time=0.1 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep '^"BM_.*_median"')
echo "$csv"
echo "$csv" | awk -F, '
  { gsub(/"/, "", $1); sub(/_median$/, "", $1); split($1, p, "/"); eng = p[1]; n = p[3]; unit = $5; gsub(/"/, "", unit)
    scale = unit == "ns" ? 1 : (unit == "us" ? 1e3 : (unit == "ms" ? 1e6 : 1e9))
    t[eng, n] += $3 * scale / n }
  END {
    ours = t["BM_trx", 100000]; mu = t["BM_muparser", 100000];
    lin = t["BM_trx", 100000] / t["BM_trx", 10000];
    printf "formula-vs-muparser: %.3f ours_ns_per_record=%.2f muparser_ns_per_record=%.2f linearity=%.3f\n", ours / mu, ours, mu, lin }'
