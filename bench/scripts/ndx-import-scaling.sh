#!/usr/bin/env bash
# Import of generated *.ndx files of 10^5 and 10^6 records into a fresh data model.
# FIGURE = time(10^6) / time(10^5); goal at most 12 (linear is 10). Raw figures: the preview
# (9999 rows) of a 2*10^4 and a 10^6 file, which should take about the same time.
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark programs}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BENCH_BIN/instrument_imports_bench" --generate "$work"
json=$(TRX_BENCH_DIR=$work "$BENCH_BIN/instrument_imports_bench" \
  --benchmark_filter='BM_Ndx' --benchmark_format=json 2>/dev/null)
python3 - "$json" <<'PY'
import json, sys
best = {}
for b in json.loads(sys.argv[1])["benchmarks"]:
    if b.get("run_type") != "iteration": continue
    name = "/".join(b["name"].split("/")[:2])
    best[name] = min(best.get(name, 1e99), b["real_time"])
small, large = best["BM_NdxImport/100k"], best["BM_NdxImport/1m"]
p20, p1m = best["BM_NdxPreview/20k"], best["BM_NdxPreview/1m"]
print(f"ndx-import-scaling: {large / small:.2f} import_1e5_ms={small:.1f} import_1e6_ms={large:.1f} "
      f"preview_20k_ms={p20:.2f} preview_1m_ms={p1m:.2f}")
PY
