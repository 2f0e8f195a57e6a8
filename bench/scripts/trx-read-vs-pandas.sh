#!/usr/bin/env bash
# Reading a generated 10^6-reading *.trx file: our reader into the data model versus
# pandas.read_csv of the same file (whitespace-separated, header line as column names).
# FIGURE = pandas time / our time (best of three runs each).
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BENCH_BIN/native_files_bench" --generate "$work" 1000000
ours=$(TRX_BENCH_DIR=$work "$BENCH_BIN/native_files_bench" --benchmark_filter=BM_ReadText \
  --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
runs = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type") == "iteration"]
print(min(b["real_time"] for b in runs) / 1000.0)')
# Debian's python3-pandas belongs to the system interpreter.
/usr/bin/python3 - "$work/survey.trx" "$ours" <<'PY'
import os, sys, time
import pandas
path, ours = sys.argv[1], float(sys.argv[2])
best = None
for _ in range(3):
    t = time.perf_counter()
    frame = pandas.read_csv(path, sep=r"\s+", header=0)
    t = time.perf_counter() - t
    best = t if best is None else min(best, t)
assert len(frame) == 1000000, len(frame)
size = os.path.getsize(path)
print(f"file {size} bytes, 1000000 readings; ours {ours:.3f} s; pandas {pandas.__version__} {best:.3f} s")
print(f"trx-read-vs-pandas: {best / ours:.2f} ours_s={ours:.3f} pandas_s={best:.3f} bytes={size} pandas={pandas.__version__}")
PY
