#!/usr/bin/env bash
# small-files: 250 and 500 files of 10 KB fetched one after another from nginx on loopback over
# https. Our fetches verify TLS against the system's trusted certificates, so the script makes a
# certificate for 127.0.0.1 and runs the benchmark in a private mount namespace where the system
# bundle also holds it (nothing outside changes). Without the rights for that it falls back to
# plain http and says so. FIGURE = milliseconds per file over https at 500 files (n/a when the
# script fell back to http); the 500/250 time ratio (linear: about 2) follows in the raw figures.
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark binaries}"
bundle=/etc/ssl/certs/ca-certificates.crt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run=("$BENCH_BIN/updater_fetch_bench" --benchmark_filter=BM_ManySmallFiles --benchmark_format=csv)
csv=""
if openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=127.0.0.1 \
     -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1 &&
   [ -f "$bundle" ]; then
  cat "$bundle" "$work/cert.pem" >"$work/bundle.crt"
  csv=$(TRX_BENCH_TLS_CERT=$work/cert.pem TRX_BENCH_TLS_KEY=$work/key.pem \
    unshare --mount --propagation private sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh \
      "$work/bundle.crt" "$bundle" "${run[@]}" 2>/dev/null) || csv=""
fi
if ! echo "$csv" | grep -q 'BM_ManySmallFiles/500.*https'; then
  echo "small-files: https on loopback not possible here (needs the right to make a mount namespace); plain http"
  csv=$("${run[@]}" 2>/dev/null)
fi
echo "$csv" | grep BM_ManySmallFiles
t250=$(echo "$csv" | awk -F, '/BM_ManySmallFiles\/250/ { print $3 }')
t500=$(echo "$csv" | awk -F, '/BM_ManySmallFiles\/500/ { print $3 }')
proto=$(echo "$csv" | grep -q 'https' && echo https || echo http)
awk -v a="$t250" -v b="$t500" -v p="$proto" 'BEGIN {
  figure = p == "https" ? sprintf("%.1f", b / 500) : "n/a"
  printf "small-files: %s ratio=%.2f 250=%.0fms 500=%.0fms per-file=%.1fms protocol=%s\n", figure, b / a, a, b, b / 500, p }'
