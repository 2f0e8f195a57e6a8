#!/usr/bin/env bash
# download-page-overhead: a generated 200 MB file served by nginx on loopback, fetched by
# DownloadAllFiles without a window and with the download page attached (offscreen), alternating,
# three rounds. FIGURE = page time / windowless time (medians of 3). Goal: at most 1.1.
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark binaries}"
size_mb=${DOWNLOAD_PAGE_BENCH_MB:-200}

work=$(mktemp -d)
nginx_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/www" "$work/tmp"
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

median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
plain=() page=()
for round in 1 2 3; do
  plain+=("$("$BENCH_BIN/updater_app_bench" --download "$url" windowless)")
  page+=("$(QT_QPA_PLATFORM=offscreen "$BENCH_BIN/updater_app_bench" --download "$url" page)")
  echo "round $round: windowless ${plain[-1]} s, page ${page[-1]} s"
done
p=$(median "${plain[@]}")
q=$(median "${page[@]}")
figure=$(awk -v a="$q" -v b="$p" 'BEGIN { printf "%.2f", a / b }')
echo "download-page-overhead: $figure page=${q}s windowless=${p}s size=${size_mb}MiB"
