#!/usr/bin/env bash
# Installs what is missing, builds the release programs, lays out the program folder and starts
# TRX-Flux with the files named on the command line, or with the sample survey when none is named.
# Without a display, TRX-Flux runs on a virtual X server for a few seconds: the script takes a
# screenshot of it, prints where it is, and stops both.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

if [ "$#" -eq 0 ]; then
  sample=build/release/sample/sample-survey.trx
  if [ ! -f "$sample" ]; then
    mkdir -p "$(dirname "$sample")"
    build/release/bin/trx-sample "$sample"
  fi
  set -- "$PWD/$sample"
fi

program="$PWD/build/release/bin/trx-flux"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

# No display: a virtual X server on the first free display number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=""
cleanup() {
  # TRX-Flux asks "Confirm Exit TRX-Flux?" on SIGTERM, as on its close button, and nobody is there
  # to answer: the screenshot run ends it outright (the sample survey holds nothing to keep).
  if [ -n "$app_pid" ]; then kill -KILL "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
  DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
# A run directory of its own, so that a TRX-Flux already running for this user is not met.
runtime=$(mktemp -d)
DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime" "$program" "$@" &
app_pid=$!
sleep "${TRX_RUN_SECONDS:-4}"
shot="$PWD/build/release/trx-flux-screenshot.png"
DISPLAY=":$display" import -window root "$shot"
echo "screenshot: $shot"
cleanup
app_pid=""
rm -rf "$runtime"
