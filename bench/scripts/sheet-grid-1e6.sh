#!/usr/bin/env bash
# sheet-grid-1e6: milliseconds to show the first page of a kit grid of 10^6 rows x 17 columns and
# scroll to its last row, offscreen (median of 5 runs of 10 iterations). Goal: under 100.
set -euo pipefail
json=$(QT_QPA_PLATFORM=offscreen "$BENCH_BIN/sheet_grid_1e6" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null)
python3 - "$json" <<'PY'
import json, sys
d = json.loads(sys.argv[1])
by = {b["aggregate_name"]: b for b in d["benchmarks"] if b.get("run_type") == "aggregate"}
med = by["median"]
print(f"runs: median {med['real_time']:.2f} ms, mean {by['mean']['real_time']:.2f} ms, "
      f"stddev {by['stddev']['real_time']:.2f} ms, cells painted per run {med.get('cells_per_run', 0):.0f}")
print(f"sheet-grid-1e6: {med['real_time']:.2f} median_ms={med['real_time']:.3f} "
      f"mean_ms={by['mean']['real_time']:.3f} cells_per_run={med.get('cells_per_run', 0):.0f} "
      f"rows=1000000 columns=17")
PY
