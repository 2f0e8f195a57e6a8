#!/usr/bin/env bash
# appenter-start: "frelvane appenter" in a temporary installation whose list has nothing to
# update (the quick check's copy of the list is in place), from exec to the start of the main
# program (a small script that records the time). No display, no network on that path (the
# hidden prefetch copy it starts is not waited for). FIGURE = milliseconds, median of 10 runs.
# Goal: under 300.
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark binaries}"
program=${FRELVANE_PROGRAM:-$BENCH_BIN/../bin/Frelvane/frelvane}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
app=$work/app
mkdir -p "$app" "$work/cache" "$work/run"
chmod 700 "$work/run"
cp "$program" "$app/frelvane"
# The window library beside it, as installed (this road opens no window, so it stays unloaded).
library=$(dirname "$program")/libfrelvane_ui.so
[ -f "$library" ] && cp "$library" "$app/"
list="<update><file path='a.dll' ver='1'/></update>"
echo "$list" > "$app/frelvane.xml"
echo "old" > "$app/a.dll"
cat > "$app/main.sh" <<'MAIN'
#!/bin/sh
date +%s%N > "$(dirname "$0")/started"
MAIN
chmod 755 "$app/main.sh"
# The list address answers nothing: the quick check reads the copy made by an earlier prefetch.
url=http://127.0.0.1:9/list.xml
printf '[UPDATEINFO]\nListURL=%s\n[APPLICATION]\nApplication=main.sh\n[Frelvane]\nShowWhenCheck=0\n' \
  "$url" > "$app/frelvane.ini"
times=()
for i in $(seq 10); do
  rm -f "$app/started"
  # The prefetched list of this address, under the quick-check name.
  name=$(printf '%s' "$url" | sha256sum | cut -c1-16)
  mkdir -p "$work/cache/frelvane"
  echo "$list" > "$work/cache/frelvane/list-$name.xml.xml"
  start=$(date +%s%N)
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CACHE_HOME="$work/cache" \
    XDG_RUNTIME_DIR="$work/run" "$app/frelvane" appenter >/dev/null 2>&1 || true
  for _ in $(seq 200); do [ -s "$app/started" ] && break; sleep 0.01; done
  [ -s "$app/started" ] || { echo "appenter-start: the main program did not start" >&2; exit 1; }
  times+=($(( ($(cat "$app/started") - start) / 1000000 )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=$(( (sorted[4] + sorted[5]) / 2 ))
echo "appenter-start: $median runs_ms=${times[*]} program=$program"
