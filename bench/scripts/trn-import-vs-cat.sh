#!/usr/bin/env bash
# Count + import of a generated 10^5-reading *.trn (blocks of 1024 bytes, 102 MB) into a fresh
# data model versus `cat FILE > /dev/null` of the same file, warm cache. FIGURE = our
# throughput / cat's throughput (best of several runs each); goal at least 0.33. The raw
# figures include the 10^4 -> 10^5 growth (linear is 10).
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark programs}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BENCH_BIN/instrument_imports_bench" --generate "$work"
file=$work/card_100k.trn
cat "$file" >/dev/null
json=$(TRX_BENCH_DIR=$work "$BENCH_BIN/instrument_imports_bench" --benchmark_filter=BM_TrnImport \
  --benchmark_format=json 2>/dev/null)
python3 - "$file" "$json" <<'PY'
import json, os, subprocess, sys, time
path, data = sys.argv[1], json.loads(sys.argv[2])
best = {}
for b in data["benchmarks"]:
    if b.get("run_type") != "iteration": continue
    name = "/".join(b["name"].split("/")[:2])
    best[name] = min(best.get(name, 1e99), b["real_time"] / 1000.0)
ours, small = best["BM_TrnImport/100k"], best["BM_TrnImport/10k"]
cat = None
for _ in range(7):
    with open(os.devnull, "wb") as null:
        t = time.perf_counter(); subprocess.run(["cat", path], stdout=null, check=True); t = time.perf_counter() - t
    cat = t if cat is None else min(cat, t)
size = os.path.getsize(path)
version = subprocess.run(["cat", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
print(f"trn-import-vs-cat: {cat / ours:.2f} ours_s={ours:.4f} cat_s={cat:.4f} bytes={size} "
      f"growth_10k_to_100k={ours / small:.2f} cat=\"{version}\"")
PY
