#!/usr/bin/env bash
# download-vs-aria2c: a generated 1 GB file served by nginx on loopback, fetched by our segmented
# downloader, by aria2c -x8 -s8 and by curl -o, alternating, three rounds.
# FIGURE = our throughput / aria2c's throughput (medians of 3). The raw line adds vs-curl, our
# throughput / curl's single stream (goal: at least 1.0).
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark binaries}"
size_mb=${DOWNLOAD_BENCH_MB:-1024}

work=$(mktemp -d)
nginx_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/www" "$work/tmp" "$work/out"
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$work/www/big.bin"

port=$("$BENCH_BIN/updater_fetch_bench" --free-port)
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root;"
cat >"$work/nginx.conf" <<CONF
$user_line
daemon off;
worker_processes 4;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/tmp; proxy_temp_path $work/tmp; fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp; scgi_temp_path $work/tmp;
  server { listen 127.0.0.1:$port; root $work/www; }
}
CONF
/usr/sbin/nginx -p "$work" -c "$work/nginx.conf" -e "$work/error.log" &
nginx_pid=$!
url="http://127.0.0.1:$port/big.bin"
for _ in $(seq 100); do curl -sf -o /dev/null -r 0-0 "$url" && break; sleep 0.05; done

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }

have_aria=1
command -v aria2c >/dev/null || have_aria=0
ours=() aria=() curls=()
for round in 1 2 3; do
  t=$("$BENCH_BIN/updater_fetch_bench" --download "$url" "$work/out/ours.bin")
  cmp -s "$work/out/ours.bin" "$work/www/big.bin" || { echo "download-vs-aria2c: our file differs" >&2; exit 1; }
  ours+=("$t"); rm -f "$work/out/ours.bin"
  if [ "$have_aria" -eq 1 ]; then
    s=$(now); aria2c -q -x8 -s8 --allow-overwrite=true --file-allocation=none -d "$work/out" -o aria.bin "$url"; e=$(now)
    aria+=("$(elapsed "$s" "$e")"); rm -f "$work/out/aria.bin"
  fi
  s=$(now); curl -s -o "$work/out/curl.bin" "$url"; e=$(now)
  curls+=("$(elapsed "$s" "$e")"); rm -f "$work/out/curl.bin"
  peer="n/a"
  [ "$have_aria" -eq 1 ] && peer="${aria[-1]} s"
  echo "round $round: ours ${ours[-1]} s, aria2c $peer, curl ${curls[-1]} s"
done

mbps() { awk -v s="$size_mb" -v t="$1" 'BEGIN { printf "%.1f", s / t }'; }
ours_mbps=$(mbps "$(median "${ours[@]}")")
curl_mbps=$(mbps "$(median "${curls[@]}")")
vs_curl=$(awk -v a="$ours_mbps" -v b="$curl_mbps" 'BEGIN { printf "%.2f", a / b }')
if [ "$have_aria" -eq 1 ]; then
  aria_mbps=$(mbps "$(median "${aria[@]}")")
  figure=$(awk -v a="$ours_mbps" -v b="$aria_mbps" 'BEGIN { printf "%.2f", a / b }')
  version=$(aria2c --version | head -1)
  echo "download-vs-aria2c: $figure vs-curl=$vs_curl ours=${ours_mbps}MB/s aria2c=${aria_mbps}MB/s curl=${curl_mbps}MB/s size=${size_mb}MiB peer=\"$version\""
else
  echo "download-vs-aria2c: n/a (aria2c missing: tools/install-deps.sh installs aria2) vs-curl=$vs_curl ours=${ours_mbps}MB/s curl=${curl_mbps}MB/s size=${size_mb}MiB"
fi
