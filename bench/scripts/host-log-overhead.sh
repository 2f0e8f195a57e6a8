# Log lines with one acknowledging host against none: the extra cost per line is one local round
# trip, flat in the line count. FIGURE: extra microseconds per line at 10000 lines.
set -euo pipefail
csv=$("$BENCH_BIN/bench_updater_core" --benchmark_filter='BM_WriteLogLines' --benchmark_format=csv 2>/dev/null)
ms() { echo "$csv" | awk -F, -v n="\"BM_WriteLogLines/$1/$2\"" '$1 == n {print $3}'; }
none1k=$(ms 1000 0); none10k=$(ms 10000 0); host1k=$(ms 1000 1); host10k=$(ms 10000 1)
extra=$(awk -v h="$host10k" -v n="$none10k" 'BEGIN {printf "%.1f", (h - n) * 1000 / 10000}')
extra1k=$(awk -v h="$host1k" -v n="$none1k" 'BEGIN {printf "%.1f", (h - n) * 1000 / 1000}')
echo "host-log-overhead: ${extra}us extra_us_per_line_1k=$extra1k none_ms_1k=$none1k none_ms_10k=$none10k host_ms_1k=$host1k host_ms_10k=$host10k"
