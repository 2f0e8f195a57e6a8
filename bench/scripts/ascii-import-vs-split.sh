#!/usr/bin/env bash
# ascii-import-vs-split: time of AsciiImport::run (line scan, split, values, add_records) over a
# generated 11-column comma file of 10^6 lines, over the time of a plain loop that splits the
# same lines at commas and reads each number with std::from_chars: the median of the ratios of
# five rounds, each running the import and then the loop (3 runs each), so that a machine that
# slows down or speeds up meets both alike. Goal: at most 3.
# Raw figures: each round's ratio, the median times, growth 10^5 -> 10^6 (linear is 10), and the
# import of a file whose Line alternates every row over the same rows sorted (goal: at most 1.5).
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark programs}"

csv=$("$BENCH_BIN/ascii_import_bench" --benchmark_format=csv 2>/dev/null)
echo "$csv" | grep -E '^"?BM_' >&2 || true

# Real time (ms) of each run, from lines like "BM_Round3Import/1000000/0/iterations:3/real_time".
echo "$csv" | awk -F, '
  /^"?BM_/ {
    name = $1; gsub(/"/, "", name)
    sub(/\/iterations:[0-9]+/, "", name); sub(/\/real_time$/, "", name)
    t[name] = $3
  }
  function median(a, n,    i, j, x) {
    for (i = 2; i <= n; ++i) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; --j) a[j + 1] = a[j]; a[j + 1] = x }
    return a[(n + 1) / 2]
  }
  END {
    n = 0; list = ""
    for (r = 1; r <= 5; ++r) {
      imp = t["BM_Round" r "Import/1000000/0"]; spl = t["BM_Round" r "Split/1000000"]
      if (imp == "" || spl == "" || spl == 0) continue
      ++n; ratio[n] = imp / spl; ours[n] = imp; peer[n] = spl
      list = list sprintf("%s%.2f", (n > 1 ? "," : ""), imp / spl)
    }
    if (n == 0) { print "ascii-import-vs-split: no rounds ran"; exit 1 }
    fig = median(ratio, n); run6 = median(ours, n); peer6 = median(peer, n)
    run5 = t["BM_AsciiImportRun/100000/0"]; sorted6 = t["BM_AsciiImportRun/1000000/1"]
    printf "ascii-import-vs-split: %.2f rounds=%s import(1e5=%.1fms 1e6=%.1fms growth=%.2f) split-loop(1e6=%.1fms) alternating/sorted=%.2f (sorted 1e6=%.1fms)\n",
      fig, list, run5, run6, run6 / run5, peer6, run6 / sorted6, sorted6
  }'
