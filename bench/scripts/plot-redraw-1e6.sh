#!/usr/bin/env bash
# plot-redraw-1e6: milliseconds of one redraw of the line plot of 10^6 readings (axes, polyline,
# markers) into an 800-pixel-class pane, offscreen (median of 3 repetitions of 10 runs).
# Goal: under 100.
set -euo pipefail
json=$(QT_QPA_PLATFORM=offscreen "$BENCH_BIN/main_window_bench" --benchmark_filter='PlotRedraw' \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null)
python3 - "$json" <<'PY'
import json, sys
d = json.loads(sys.argv[1])
by = {b["aggregate_name"]: b for b in d["benchmarks"] if b.get("run_type") == "aggregate"}
med = by["median"]["real_time"]
print(f"plot redraw of 10^6 points: median {med:.2f} ms, mean {by['mean']['real_time']:.2f} ms, "
      f"stddev {by['stddev']['real_time']:.2f} ms")
print(f"plot-redraw-1e6: {med:.2f} median_ms={med:.3f} mean_ms={by['mean']['real_time']:.3f} points=1000000")
PY
