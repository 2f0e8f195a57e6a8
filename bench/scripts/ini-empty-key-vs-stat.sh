# Reading an empty ini key (re-read on every call) against one stat of the file: at most 2 times.
# FIGURE: the ratio GetIniValue / stat.
set -euo pipefail
csv=$("$BENCH_BIN/bench_updater_core" --benchmark_filter='BM_Stat|BM_GetIniValueEmptyKey' \
  --benchmark_format=csv --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null)
st=$(echo "$csv" | awk -F, '/BM_Stat_median/ {print $3}')
get=$(echo "$csv" | awk -F, '/BM_GetIniValueEmptyKey_median/ {print $3}')
ratio=$(awk -v s="$st" -v g="$get" 'BEGIN {printf "%.2f", g / s}')
echo "ini-empty-key-vs-stat: ${ratio}x get_ns=$get stat_ns=$st"
