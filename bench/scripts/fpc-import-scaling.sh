#!/usr/bin/env bash
# Import of 100 and 1000 generated *.fpc files (200 samples each) into one line.
# FIGURE = time(1000) / time(100); goal at most 12 (linear is 10).
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark programs}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BENCH_BIN/instrument_imports_bench" --generate "$work"
json=$(TRX_BENCH_DIR=$work "$BENCH_BIN/instrument_imports_bench" \
  --benchmark_filter='BM_Fpc' --benchmark_format=json 2>/dev/null)
python3 - "$json" <<'PY'
import json, sys
best = {}
for b in json.loads(sys.argv[1])["benchmarks"]:
    if b.get("run_type") != "iteration": continue
    name = "/".join(b["name"].split("/")[:2])
    best[name] = min(best.get(name, 1e99), b["real_time"])
small, large = best["BM_FpcImport/100"], best["BM_FpcImport/1000"]
print(f"fpc-import-scaling: {large / small:.2f} files_100_ms={small:.1f} files_1000_ms={large:.1f}")
PY
