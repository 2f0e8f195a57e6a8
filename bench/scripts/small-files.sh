#!/usr/bin/env bash
# small-files: 250 and 500 files of 10 KB fetched one after another from nginx on loopback over
# https. Our fetches verify TLS against the system's trusted certificates, so the script makes a
# certificate for 127.0.0.1 and runs the benchmark in a private mount namespace where the system
# bundle also holds it (nothing outside changes). Without the rights for that it falls back to
# plain http and says so. FIGURE = milliseconds per file over https at 500 files (n/a when the
# script fell back to http); the 500/250 time ratio (linear: about 2) follows in the raw figures,
# and the peer: aria2c fetching the same 500 files from an input list over https, one file at a
# time (-j1) as our file thread does, verifying the same certificate.
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark binaries}"
bundle=/etc/ssl/certs/ca-certificates.crt
work=$(mktemp -d)
nginx_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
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
# The peer: aria2c over https from nginx with the same certificate, trusted through its own option.
aria="n/a"
if command -v aria2c >/dev/null && [ -f "$work/cert.pem" ]; then
  mkdir -p "$work/www" "$work/tmp" "$work/aria"
  port=$("$BENCH_BIN/updater_fetch_bench" --free-port)
  head -c 10240 /dev/zero | tr '\0' x >"$work/payload"
  for i in $(seq 0 499); do
    cp "$work/payload" "$work/www/f$i"
    echo "https://127.0.0.1:$port/f$i"
  done >"$work/list.txt"
  user_line=""
  [ "$(id -u)" -eq 0 ] && user_line="user root;"
  cat >"$work/nginx.conf" <<CONF
$user_line
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $work/tmp; proxy_temp_path $work/tmp; fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp; scgi_temp_path $work/tmp;
  server { listen 127.0.0.1:$port ssl; ssl_certificate $work/cert.pem;
           ssl_certificate_key $work/key.pem; root $work/www; }
}
CONF
  /usr/sbin/nginx -p "$work" -c "$work/nginx.conf" -e "$work/error.log" >/dev/null 2>&1 &
  nginx_pid=$!
  for _ in $(seq 100); do curl -sf --cacert "$work/cert.pem" -o /dev/null "https://127.0.0.1:$port/f0" && break; sleep 0.05; done
  s=$(date +%s.%N)
  aria2c -q -j1 --ca-certificate="$work/cert.pem" --allow-overwrite=true --file-allocation=none \
    -d "$work/aria" -i "$work/list.txt"
  e=$(date +%s.%N)
  aria=$(awk -v a="$s" -v b="$e" 'BEGIN { printf "%.1f", (b - a) * 1000 / 500 }')
fi
awk -v a="$t250" -v b="$t500" -v p="$proto" -v peer="$aria" 'BEGIN {
  figure = p == "https" ? sprintf("%.1f", b / 500) : "n/a"
  printf "small-files: %s ratio=%.2f 250=%.0fms 500=%.0fms per-file=%.1fms protocol=%s aria2c-per-file=%sms\n", figure, b / a, a, b, b / 500, p, peer }'
