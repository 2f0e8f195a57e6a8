#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 60), all at once. Fails when any target finds a crash, hang or sanitizer error.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_all -j "$(nproc)"

list=build/fuzz/fuzz/targets.txt
[ -s "$list" ] || { echo "fuzz: no targets yet"; exit 0; }

root=$PWD
out=$root/build/fuzz/fuzz/runs
mkdir -p "$out"
pids=()
names=()
while read -r t; do
  [ -n "$t" ] || continue
  dirs=("$out/$t.corpus")
  mkdir -p "${dirs[0]}"
  [ -d "$root/fuzz/seeds/$t" ] && dirs+=("$root/fuzz/seeds/$t")
  ( cd "$out" && "$root/build/fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 "${dirs[@]}" >"$t.log" 2>&1 ) &
  pids+=($!)
  names+=("$t")
done <"$list"

failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: $(grep -Eo 'Done [0-9]+ runs' "$out/${names[$i]}.log" | tail -1)"
  else
    echo "fuzz ${names[$i]}: FAILED"; tail -40 "$out/${names[$i]}.log"; failed=1
  fi
done
exit $failed
