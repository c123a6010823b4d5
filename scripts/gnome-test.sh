#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program on GNOME Shell with its AppIndicator extension (tests/gnome/run-gnome-rig.sh):
# installs the desktop when it is missing, builds the program folder and starts the program
# again and again on a headless GNOME, natively and through XWayland. Run it before every change
# to the tray is handed in; CI does not run it (it takes too long for CI's budget).
#
# usage: scripts/gnome-test.sh [--busy] [STARTS [MODES]]
#   (starts in each mode, 10 by default; modes of "wayland xcb"; --busy: every processor busy)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
started=$SECONDS
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quotelark quotelark-quoteserver quotelark-splash \
    quotelark_resources
echo "gnome-test.sh: building took $((SECONDS - started)) s"
busy=()
if [ "${1:-}" = --busy ]; then
    busy=(--busy)
    shift
fi
tests/gnome/run-gnome-rig.sh --install "${busy[@]}" build/bin "${1:-10}" "${2:-wayland xcb}"
