#!/usr/bin/env bash
# sheet-page-1e6: milliseconds to fill and paint the first data-sheet page of a line of 10^6
# readings, offscreen (median of 3 repetitions of 5 runs). Goal: under 100. Raw figures: the same
# with the working copy of the line made first, and the same page filled into a
# QStandardItemModel (Qt's item model, the peer).
set -euo pipefail
json=$(QT_QPA_PLATFORM=offscreen "$BENCH_BIN/main_window_bench" --benchmark_filter='Sheet|StandardModel' \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null)
python3 - "$json" <<'PY'
import json, sys
d = json.loads(sys.argv[1])
med = {b["run_name"].split("/")[0]: b["real_time"] for b in d["benchmarks"]
       if b.get("run_type") == "aggregate" and b["aggregate_name"] == "median"}
fill, show, peer = med["BM_SheetFillOnly1e6"], med["BM_SheetPage1e6"], med["BM_StandardModelPage"]
qt = d["context"].get("library_version", "")
print(f"sheet fill + paint {fill:.2f} ms; with the working copy made first {show:.2f} ms; "
      f"QStandardItemModel page {peer:.2f} ms ({peer / fill:.0f}x)")
print(f"sheet-page-1e6: {fill:.2f} fill_ms={fill:.3f} show_with_copy_ms={show:.3f} "
      f"qstandarditemmodel_page_ms={peer:.3f} records=1000000 page_rows=100000")
PY
