#!/usr/bin/env bash
# The diurnal correction of 10^6 survey readings over one day against 86,400 base readings of
# that day, against what a geophysicist scripts instead: GMT's sample1d with a natural cubic
# spline (-Fc) over the same base readings written as a two-column text file, at the same survey
# times. FIGURE = gmt's time / our time for the whole correction (goal: at least 3).
# Raw figures: our time, with 10x survey readings (goal: at most 11x) and with 10x base readings
# (goal: at most 2x), gmt's version, and the largest difference between our CorrD and
# Field - gmt's interpolated base + reference.
set -euo pipefail
command -v gmt >/dev/null || { echo "diurnal-1e6: gmt is missing (tools/install-deps.sh bench)" >&2; exit 1; }
json=$("$BENCH_BIN/diurnal_bench" --benchmark_format=json --benchmark_min_time=0.5 2>/dev/null)
time_of() {
  printf '%s\n' "$json" | awk -v want="\"$1\"," '
    $1 == "\"name\":" { hit = ($2 == want) }
    hit && $1 == "\"real_time\":" { sub(",", "", $2); print $2; exit }'
}
ours=$(time_of BM_diurnal/1000000/86400)
survey10=$(time_of BM_diurnal/10000000/86400)
base10=$(time_of BM_diurnal/1000000/864000)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BENCH_BIN/diurnal_bench" --dump="$work" 1000000 86400
start=$(date +%s.%N)
gmt sample1d "$work/base.txt" -Fc -T"$work/times.txt" --FORMAT_FLOAT_OUT=%.9g >"$work/gmt.txt"
end=$(date +%s.%N)
gmt_ms=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) * 1000 }')
# Largest |CorrD - (Field - gmt base + 48000)| over the survey times gmt returned.
diff=$(awk 'NR == FNR { base[$1] = $2; next }
            ($1 in base) { d = $3 - ($2 - base[$1] + 48000); if (d < 0) d = -d; if (d > m) m = d; n++ }
            END { printf "%.4f %d", m, n }' "$work/gmt.txt" "$work/ours.txt")
read -r maxdiff compared <<<"$diff"
awk -v ours="$ours" -v s10="$survey10" -v b10="$base10" -v g="$gmt_ms" -v v="$(gmt --version)" \
    -v d="$maxdiff" -v n="$compared" 'BEGIN {
  printf "diurnal-1e6: %.2f ours_1e6=%.3fms survey_x10=%.3fms (%.2fx) base_x10=%.3fms (%.2fx) gmt=%.3fms gmt_version=%s max_diff_nT=%s compared=%s\n",
         g / ours, ours, s10, s10 / ours, b10, b10 / ours, g, v, d, n }'
