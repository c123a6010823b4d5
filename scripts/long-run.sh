#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole program as a user leaves it running, in real time: twenty shares refreshed every
# minute against the simulated quote server, on a private desktop (Xvfb, a private session bus
# and a StatusNotifierItem watcher with a host), for the hours given (8 by default). Resident
# memory, open files and threads are sampled after every update and written to the file named
# (long-run.txt by default); at the end it prints them at 2 and 30 minutes and at the end, and
# judges memory by floors, as the soak does.
#   scripts/long-run.sh [HOURS] [SAMPLES_FILE] [published|xembed]
set -euo pipefail
cd "$(dirname "$0")/.."
hours=${1:-8}
samples=${2:-long-run.txt}
tray=${3:-published}
case "$hours" in '' | *[!0-9.]*) echo "Usage: scripts/long-run.sh [HOURS] [SAMPLES_FILE] [published|xembed]" >&2; exit 2 ;; esac
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target program_soak
shares=20
updates=$(awk -v h="$hours" -v s="$shares" 'BEGIN { printf "%d", h * 60 * s }')
# The first half hour is the warm-up; the windows are the half hour after it and the last.
warm=$((30 * shares))
window=$((30 * shares))
[ "$updates" -ge $((warm + 2 * window)) ] || { warm=$((updates / 5)); window=$((updates / 5)); }
status=0
QUOTELARK_BIN_DIR="$PWD/build/bin" build/tests/program_soak --tray "$tray" --shares "$shares" \
    --updates "$updates" --warm-up "$warm" --window "$window" --minute-ms 60000 \
    --samples "$samples" || status=$?
# Figures at a few moments: the first sample at or after each minute.
awk 'NR > 1 {
        minute = $1 / 60
        for (i = 1; i <= n; i++) if (!done[i] && minute >= at[i]) {
            done[i] = 1
            printf "minute %5.1f: %d updates, resident %.1f MB, %d open files, %d threads\n", minute, $2, $3 / 1024, $4, $5
        }
        last = $0
     }
     BEGIN { n = split("2 3 30 60 120 240 480", at, " ") }
     END { split(last, f, " "); printf "end (minute %.1f): %d updates, resident %.1f MB, %d open files, %d threads\n", f[1] / 60, f[2], f[3] / 1024, f[4], f[5] }' "$samples"
exit "$status"
