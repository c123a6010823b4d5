#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's pictures of the program as a user sees it, from the real program in a real
# tray: tray-tip.png (the icons, one tip showing), tray-menu.png (the right-click menu) and
# chart-window.png (the chart window after Graph), into docs/pictures/.
#   docs/pictures/make-pictures.sh      (after a build in build/: build/bin holds the programs)
# It runs its own X display (Xvfb) with trayer as the XEmbed tray at the bottom right, the
# simulated gateway with its prices held still, and the program from a program folder of its
# own (build/pictures/program, the build's programs linked in) with three shares: LARK up from
# its last price, WREN under its buy trigger, KITE down. Every step waits for what it needs on
# the display or in the program's log, at most 20 seconds. The tools: scripts/deps.sh pictures.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/bin
out=docs/pictures
run=build/pictures
for program in quotelark quotelark-quoteserver; do
    [ -x "$bin/$program" ] || { echo "No $bin/$program: build first." >&2; exit 1; }
done
for tool in Xvfb trayer xdotool xwininfo xsetroot import convert; do
    command -v "$tool" >/dev/null || { echo "No $tool: run scripts/deps.sh pictures." >&2; exit 1; }
done

pids=()
finish() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}
trap finish EXIT

# Runs the command until it succeeds, every tenth of a second, at most 20 seconds.
until_ok() {
    local _
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.1
    done
    echo "Gave up waiting for: $*" >&2
    return 1
}

rm -rf "$run"
mkdir -p "$run/program" "$run/runtime" "$run/shots"
chmod 700 "$run/runtime"

# ---- the display: Xvfb picks a free display number and writes it to fd 3
Xvfb -displayfd 3 -screen 0 1024x640x24 -nolisten tcp -noreset 3>"$run/display" 2>"$run/xvfb.log" &
pids+=($!)
until_ok test -s "$run/display"
DISPLAY=":$(cat "$run/display")"
export DISPLAY
xsetroot -solid '#4f7391'
# No session bus: the program takes the XEmbed tray, and alerts show no notification.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$PWD/$run/no-bus"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$PWD/$run/runtime"

# The top-level windows of the display, one line each: id "name" geometry.
top_windows() { xwininfo -root -tree | grep -E '^     0x' || true; }
# trayer's panel: "W H X Y" once it shows.
panel() {
    top_windows | sed -nE 's/^ +0x[0-9a-f]+ "panel": \("panel" "trayer"\) +([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+).*/\1 \2 \3 \4/p'
}
trayer --edge bottom --align right --widthtype request --height 28 --tint 0xececec \
    --transparent false --padding 4 --iconspacing 2 >"$run/trayer.log" 2>&1 &
pids+=($!)
has_panel() { [ -n "$(panel)" ]; }
until_ok has_panel

# ---- the simulated gateway, prices held still, on a free port (printed on its first line)
"$bin/quotelark-quoteserver" --port 0 --freeze >"$run/gateway.out" 2>"$run/gateway.log" &
pids+=($!)
until_ok test -s "$run/gateway.out"
port=$(head -n 1 "$run/gateway.out")

# ---- the program in a folder of its own, with its settings and share list beside it
for file in "$bin"/*; do
    name=${file##*/}
    [ -f "$file" ] || continue
    case "$name" in quotelark.dat | quotelark.ini | quotelark.installed) continue ;; esac
    ln -f -- "$file" "$run/program/$name" 2>/dev/null || cp -f -- "$file" "$run/program/$name"
done
printf '%s\n' "[Addresses]" "QuoteServerAddress=http://127.0.0.1:$port" \
    "ChartServerAddress=http://127.0.0.1:$port" "UpdateSiteAddress=127.0.0.1:$port" \
    "[Gateway]" "Mode=simulate" "[Alerts]" "Notify=0" >"$run/program/quotelark.ini"
# The simulation's prices: LARK 1050.68, WREN 439.43, KITE 352.07.
printf '%s\r\n' "LARK,,,1,GB,1000" "WREN,500,,1,GB,450" "KITE,,,1,GB,360" \
    >"$run/program/quotelark.dat"
QT_LOGGING_RULES="quotelark.update.debug=true;quotelark.transfer.debug=true" \
    "$run/program/quotelark" >"$run/program.log" 2>&1 &
pids+=($!)
# Each share's first update done.
updated() { [ "$(grep -c ': updated: price' "$run/program.log")" -ge 3 ]; }
until_ok updated

# The icons in the panel, left to right: "ID X Y" of each, by their place on the screen.
icons() {
    xwininfo -root -tree | sed -nE 's/^ +(0x[0-9a-f]+) "quotelark": \("quotelark" "quotelark"\) +22x[0-9]+\+0\+0 +\+([0-9]+)\+([0-9]+).*/\1 \2 \3/p' |
        sort -k2 -n
}
three_icons() { [ "$(icons | wc -l)" -eq 3 ]; }
until_ok three_icons
# The first top-level window of the program that shows and was not there before: "ID W H X Y".
new_window() {
    local before=$1 line id
    while read -r line; do
        id=${line%% *}
        grep -q "^$id " <<<"$before" && continue
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        sed -nE 's/^(0x[0-9a-f]+) "[^"]*".* ([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+) .*/\1 \2 \3 \4 \5/p' <<<"$line"
        return 0
    done < <(top_windows | grep -v '"panel"\|"trayer"' | sed -E 's/^ +//')
    return 1
}
# Waits until the screen stays the same from one look to the next, and keeps that look.
settled() {
    import -window root "$run/shots/b.png"
    if [ -f "$run/shots/a.png" ] && cmp -s <(convert "$run/shots/a.png" rgb:-) \
        <(convert "$run/shots/b.png" rgb:-); then
        mv "$run/shots/b.png" "$run/screen.png"
        rm -f "$run/shots/a.png"
        return 0
    fi
    mv "$run/shots/b.png" "$run/shots/a.png"
    return 1
}
# The screen's part around a window ("ID W H X Y") and the tray, with a margin of the desktop.
crop_with_tray() {
    local window=$1 to=$2 margin=6
    read -r _ w h x y <<<"$window"
    read -r pw ph px py <<<"$(panel)"
    local x0=$((x < px ? x : px)) y0=$((y < py ? y : py))
    local x1=$((x + w > px + pw ? x + w : px + pw)) y1=$((y + h > py + ph ? y + h : py + ph))
    x0=$((x0 - margin < 0 ? 0 : x0 - margin))
    y0=$((y0 - margin < 0 ? 0 : y0 - margin))
    convert "$run/screen.png" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$to"
}
point_at() { # ID X Y of an icon: the pointer to its middle
    read -r _ ix iy <<<"$1"
    xdotool mousemove $((ix + 11)) $((iy + 13))
}

# ---- (1) the tip of LARK's icon, the rightmost
xdotool mousemove 500 300
until_ok settled
before=$(top_windows | sed -E 's/^ +//')
point_at "$(icons | tail -n 1)"
until_ok new_window "$before" >/dev/null
tip=$(new_window "$before")
until_ok settled
crop_with_tray "$tip" "$out/tray-tip.png"

# ---- (2) the menu of the same icon
xdotool mousemove 500 300
hidden() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
until_ok hidden "${tip%% *}"
before=$(top_windows | sed -E 's/^ +//')
point_at "$(icons | tail -n 1)"
xdotool click 3
until_ok new_window "$before" >/dev/null
menu=$(new_window "$before")
until_ok settled
crop_with_tray "$menu" "$out/tray-menu.png"

# ---- (3) Graph: the chart window slides in at the bottom right
before=$(top_windows | sed -E 's/^ +//')
xdotool key Down Down Return
until_ok new_window "$before" >/dev/null
chart=$(new_window "$before")
chart=${chart%% *}
xdotool mousemove 500 300
# "ID W H X Y" of a window, as it stands now.
where() {
    xwininfo -id "$1" | awk -v id="$1" '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { print id, w, h, x, y }'
}
# The window wholly on the screen and where it was a moment ago: it has slid in.
last_place=""
slid_in() {
    local now
    now=$(where "$chart")
    read -r _ w h x y <<<"$now"
    [ "$now" = "$last_place" ] && [ $((y + h)) -le 640 ] && [ $((x + w)) -le 1024 ] && return 0
    last_place=$now
    return 1
}
until_ok slid_in
until_ok settled
crop_with_tray "$(where "$chart")" "$out/chart-window.png"
echo "Pictures in $out: tray-tip.png tray-menu.png chart-window.png"
