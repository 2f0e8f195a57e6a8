#!/usr/bin/env bash
# tests/on_xvfb.sh WIDTHxHEIGHT COMMAND [ARG...] : runs COMMAND with Qt on a virtual X server of
# its own, one screen of that size and no window manager, and stops the server afterwards.
set -euo pipefail
size=$1
shift
tmp=$(mktemp -d)
# The server writes its display number to the file once it accepts clients. -noreset: it does not
# reset when its last client leaves, which would cut off a client connecting at that moment.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
for _ in $(seq 1200); do
  [ -s "$tmp/display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    cat "$tmp/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
[ -s "$tmp/display" ] || { echo "the virtual X server did not start within a minute" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$tmp/display")" QT_QPA_PLATFORM=xcb
"$@"
