#!/usr/bin/env bash
# Reading a generated 10^6-reading *.trxb file (112 MB of records) into the data model versus
# `cat FILE > /dev/null` of the same file, warm cache. FIGURE = our throughput / cat's
# throughput (best of several runs each).
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BENCH_BIN/native_files_bench" --generate "$work" 1000000
file=$work/survey.trxb
cat "$file" >/dev/null
ours=$(TRX_BENCH_DIR=$work "$BENCH_BIN/native_files_bench" --benchmark_filter=BM_ReadBinary \
  --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
runs = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type") == "iteration"]
print(min(b["real_time"] for b in runs) / 1000.0)')
python3 - "$file" "$ours" <<'PY'
import os, subprocess, sys, time
path, ours = sys.argv[1], float(sys.argv[2])
best = None
for _ in range(7):
    with open(os.devnull, "wb") as null:
        t = time.perf_counter()
        subprocess.run(["cat", path], stdout=null, check=True)
        t = time.perf_counter() - t
    best = t if best is None else min(best, t)
size = os.path.getsize(path)
version = subprocess.run(["cat", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
mb = size / 1e6
print(f"file {size} bytes; ours {ours:.4f} s ({mb / ours:.0f} MB/s); cat {best:.4f} s ({mb / best:.0f} MB/s)")
print(f"trxb-read-vs-cat: {best / ours:.2f} ours_s={ours:.4f} cat_s={best:.4f} bytes={size} cat=\"{version}\"")
PY
