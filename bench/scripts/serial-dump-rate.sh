#!/usr/bin/env bash
# serial-dump-rate: a memory dump of 100,000 readings sent over a socat pseudo-terminal pair by a
# sender pacing its bytes at 115200 baud, received by the real transfer (worker, serial port,
# line splitter, dump file). FIGURE = our time from the first byte to the saved dump over the
# sender's time for the same bytes. Goal: at most 1.02. Raw figures: the same at 9600 baud with
# 10,000 readings, and the dump's size. Takes about 11 minutes (the line is the limit).
set -euo pipefail
: "${BENCH_BIN:?BENCH_BIN must name the folder of the benchmark programs}"

read -r ours sender size < <("$BENCH_BIN/serial_dump_bench" 100000 115200)
read -r ours2 sender2 size2 < <("$BENCH_BIN/serial_dump_bench" 10000 9600)
awk -v o="$ours" -v s="$sender" -v z="$size" -v o2="$ours2" -v s2="$sender2" -v z2="$size2" 'BEGIN {
  printf "serial-dump-rate: %.4f 115200baud(ours=%.2fs sender=%.2fs dump=%d bytes) 9600baud(ratio=%.4f ours=%.2fs sender=%.2fs dump=%d bytes)\n",
    o / s, o, s, z, o2 / s2, o2, s2, z2 }'
