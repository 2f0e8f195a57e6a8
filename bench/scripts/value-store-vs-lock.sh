# Value store vs named lock per operation: the store must be at least 100 times cheaper, and a
# named lock acquire/release at most 10 microseconds. FIGURE: how many times cheaper the store is.
set -euo pipefail
csv=$("$BENCH_BIN/bench_updater_core" --benchmark_filter='BM_AddThreadValue|BM_NamedLockAcquireRelease' \
  --benchmark_format=csv --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null)
add=$(echo "$csv" | awk -F, '/BM_AddThreadValue_median/ {print $3}')
lock=$(echo "$csv" | awk -F, '/BM_NamedLockAcquireRelease_median/ {print $3}')
ratio=$(awk -v a="$add" -v l="$lock" 'BEGIN {printf "%.0f", l / a}')
echo "value-store-vs-lock: ${ratio}x add_ns=$add named_lock_ns=$lock"
