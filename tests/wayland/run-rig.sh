#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program on a real Wayland desktop, headless: sway (with XWayland) on its headless backend,
# a private session bus, waybar with its tray module as the panel, our own virtual pointer,
# wtype for keys and grim for screenshots. In both modes, Qt on Wayland itself and Qt through
# XWayland (xcb):
#   - a right click on the icon in waybar opens the menu, and choosing Exit ends the program;
#   - Graph shows a floating chart window of its own size;
#   - a drag on the editor's title label moves it;
#   - the viewer opens only once the pointer moves on the chart picture (not for a pointer
#     resting where the chart window comes up), and a jump away to the desktop closes it, as
#     does leaving the picture a few pixels at a time.
# Each group of cases gets a fresh desktop (waybar can be left broken by an empty menu).
# As root, the desktop and the program run as nobody (sway refuses to run as root).
#
# usage: run-rig.sh BIN_DIR POINTER LOOK
#   BIN_DIR  the program folder (build/bin); POINTER, LOOK: the rig's own two helpers
# Exit status: 0 passed, 1 failed, 77 the desktop's programs are missing (skipped).
set -uo pipefail

bin_dir=$1
pointer_tool=$2
look_tool=$3
width=1280
height=800
started=$SECONDS

for tool in sway swaymsg waybar grim wtype Xwayland dbus-daemon dbus-send; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed (scripts/deps.sh installs the Wayland desktop)"
        exit 77
    fi
done
if [ "$(id -u)" -eq 0 ] && ! id nobody >/dev/null 2>&1; then
    echo "SKIPPED: running as root and there is no user nobody to run the desktop as"
    exit 77
fi

failures=0
skips=()
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
note() { echo "  $*"; }

# ---- the desktop --------------------------------------------------------------------------

# Runs a command as the desktop's user, in the desktop's environment (without GTK's
# accessibility bus, which waybar would otherwise start and leave behind).
as_user() {
    local become=()
    [ "$(id -u)" -eq 0 ] && become=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    "${become[@]}" env -i PATH=/usr/bin:/bin HOME="$rig/home" XDG_RUNTIME_DIR="$rig/run" \
        WAYLAND_DISPLAY=wayland-1 DBUS_SESSION_BUS_ADDRESS="unix:path=$rig/run/bus" \
        LANG=C.UTF-8 NO_AT_BRIDGE=1 "$@"
}

# Polls a command every 0.2 s until it succeeds or the seconds are up.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.2
    done
    "$@" >/dev/null 2>&1
}

sway_socket() { ls "$rig"/run/sway-ipc.*.sock 2>/dev/null | head -n 1; }
sway() { as_user swaymsg -s "$(sway_socket)" "$@"; }

start_desktop() {
    rig=$(mktemp -d /tmp/quotelark-rig.XXXXXX)
    chmod 755 "$rig"
    mkdir -p "$rig/run" "$rig/home" "$rig/bin"
    chmod 700 "$rig/run" "$rig/home"
    cp -a "$bin_dir/." "$rig/bin/"
    cat >"$rig/sway.conf" <<EOF
output HEADLESS-1 mode ${width}x${height} position 0 0
xwayland enable
focus_follows_mouse no
default_floating_border none
EOF
    cat >"$rig/waybar.json" <<EOF
{"layer": "top", "position": "top", "height": 30, "modules-left": ["tray"],
 "tray": {"icon-size": 20, "spacing": 8}}
EOF
    cat >"$rig/waybar.css" <<EOF
* { font-family: "DejaVu Sans"; font-size: 12px; border: none; min-height: 0; }
window#waybar { background: #203040; }
EOF
    [ "$(id -u)" -eq 0 ] && chown -R nobody:nogroup "$rig"
    as_user dbus-daemon --session --address="unix:path=$rig/run/bus" --fork \
        --print-pid >"$rig/dbus.pid" 2>"$rig/dbus.log"
    as_user env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$rig/sway.conf" >"$rig/sway.log" 2>&1 &
    sway_pid=$!
    if ! wait_for 30 test -S "$rig/run/wayland-1" || ! wait_for 30 sway -t get_version; then
        echo "sway did not start:"
        tail -n 20 "$rig/sway.log"
        return 1
    fi
    sway exec "waybar -c $rig/waybar.json -s $rig/waybar.css >$rig/waybar.log 2>&1" >/dev/null
    # waybar's tray hosts the StatusNotifierItem watcher.
    if ! wait_for 30 as_user dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
        /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierWatcher string:IsStatusNotifierHostRegistered; then
        echo "waybar's tray did not start:"
        tail -n 20 "$rig/waybar.log"
        return 1
    fi
}

stop_desktop() {
    [ -n "${rig:-}" ] || return 0
    sway exit >/dev/null 2>&1
    for _ in $(seq 50); do kill -0 "$sway_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$sway_pid" 2>/dev/null
    wait "$sway_pid" 2>/dev/null
    [ -s "$rig/dbus.pid" ] && kill "$(cat "$rig/dbus.pid")" 2>/dev/null
    if [ "$failures" -gt 0 ] && [ -n "${KEEP_RIG:-}" ]; then
        echo "  (desktop kept in $rig)"
    else
        # The program's launcher writes its status as the program ends: a file can still come
        # as the folder goes.
        rm -rf "$rig" 2>/dev/null || { sleep 1; rm -rf "$rig"; }
    fi
    rig=
}
trap stop_desktop EXIT

shot() { as_user grim -t png "$rig/$1.png"; }

# ---- the program --------------------------------------------------------------------------

# Starts the program through sway, so it has the session's WAYLAND_DISPLAY and DISPLAY.
start_program() {
    local mode=$1
    printf 'AAA,0,0,0,AU,1\r\n' >"$rig/bin/quotelark.dat"
    # Every address on a loopback port where nothing listens: each update fails at once.
    printf '[Addresses]\nQuoteServerAddress=http://127.0.0.1:9\nChartServerAddress=http://127.0.0.1:9\nUpdateSiteAddress=127.0.0.1:9\n' \
        >"$rig/bin/quotelark.ini"
    cat >"$rig/program.sh" <<EOF
#!/bin/sh
cd "$rig/bin" || exit 1
QT_QPA_PLATFORM=$mode ./quotelark >"$rig/program.log" 2>&1
echo \$? >"$rig/program.rc"
EOF
    chmod 755 "$rig/program.sh"
    [ "$(id -u)" -eq 0 ] && chown -R nobody:nogroup "$rig/bin" "$rig/program.sh"
    sway exec "$rig/program.sh" >/dev/null
    # Loaded: its icon is registered, and the start-up splash has gone.
    wait_for 30 item_registered && wait_for 30 no_windows
}
program_ended() { test -s "$rig/program.rc"; }

items() {
    as_user dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
        /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems 2>/dev/null |
        sed -n 's/^ *string "\(.*\)"$/\1/p'
}
item_registered() { [ -n "$(items)" ]; }

# dbus-send to the program's first item (its bus name and object path, as registered).
to_item() {
    local item service path
    item=$(items | head -n 1)
    service=${item%%/*}
    path=/${item#*/}
    [ "$path" = "/$item" ] && path=/StatusNotifierItem
    as_user dbus-send --session --print-reply --dest="$service" "$path" "$@"
}
item_property() {
    to_item org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem "string:$1" \
        2>/dev/null | sed -n 's/^ *variant *\(object path\|string\) "\(.*\)"$/\2/p'
}
item_call() {
    to_item "org.kde.StatusNotifierItem.$1" int32:"$2" int32:"$3" >/dev/null 2>&1
}

windows() {
    sway -t get_tree >"$rig/tree.json" 2>/dev/null && "$look_tool" windows "$rig/tree.json"
}
window_count() { windows | wc -l; }
no_windows() { sway -t get_tree >/dev/null && [ "$(window_count)" -eq 0 ]; }
windows_more_than() { [ "$(window_count)" -gt "$1" ]; }

# Where the program's icon lies in the bar: the middle of what is drawn there.
icon_place() {
    shot bar || return 1
    local box
    box=$("$look_tool" box "$rig/bar.png" 0 0 "$width" 30) || return 1
    read -r bx by bw bh <<<"$box"
    echo "$((bx + bw / 2)) $((by + bh / 2))"
}
icon_drawn() { icon_place >/dev/null; }

point() { as_user "$pointer_tool" "$width" "$height" "$@"; }

# The entries of a menu that has just been asked for: each entry's middle as "x y", one a line,
# top to bottom. "before.png" is the screen before the menu. (A panel's menu may lie over the
# bar, whose changes under the pointer then show as a band above the entries.)
menu_entries() {
    local box=
    for _ in $(seq 50); do
        shot after
        box=$("$look_tool" diff "$rig/before.png" "$rig/after.png" 2>/dev/null) &&
            [ "$(echo "$box" | awk '{print $4}')" -gt 40 ] && break
        box=
        sleep 0.2
    done
    [ -n "$box" ] || { note "no menu showed" >&2; return 1; }
    sleep 0.5  # drawn whole
    shot menu
    box=$("$look_tool" diff "$rig/before.png" "$rig/menu.png") || return 1
    read -r mx my mw mh <<<"$box"
    # Entries span the menu's width from its left edge; a menu opened as a window of its own
    # may be far wider than its entries, and have a title above them.
    local x=$((mx + (mw / 2 < 40 ? mw / 2 : 40)))
    "$look_tool" rows "$rig/menu.png" "$((mx + 4))" "$((my + 2))" "$((mw - 8))" "$((mh - 4))" |
        awk -v x="$x" '{print x, $1}'
}

# Opens the icon's menu in waybar with a right click.
open_panel_menu() {
    local place
    place=$(icon_place) || { note "no icon drawn in the bar" >&2; return 1; }
    read -r ix iy <<<"$place"
    point move 600 400 wait 200
    shot before
    point move "$ix" "$iy" wait 100 click right wait 100
    menu_entries
}

# Opens the program's own menu through the ContextMenu call (where the panel has no menu of the
# program's to draw). Keys do not reach it through XWayland: its entries are clicked too.
open_own_menu() {
    point move 600 790 wait 100
    shot before
    item_call ContextMenu 10 10 || return 1
    menu_entries
}

publishes_menu() {
    local menu
    menu=$(item_property Menu)
    [ -n "$menu" ] && [ "$menu" != "/NO_DBUSMENU" ]
}

# Chooses the menu's nth entry (1 is the first: Refresh, Graph, Settings, About, Exit) with a
# click: in waybar's menu (panel), in the program's own (own, through the ContextMenu call), or in
# waybar's where the program publishes its menu and else in its own (any: the window cases do
# not hang on the panel's menu, which has cases of its own).
choose() {
    local entries count entry
    if [ "$2" = panel ] || { [ "$2" = any ] && publishes_menu; }; then
        entries=$(open_panel_menu) || return 1
    else
        entries=$(open_own_menu) || return 1
    fi
    count=$(echo "$entries" | grep -c .)
    if [ "$count" -lt 5 ]; then
        note "the menu shows $count entries, not Refresh, Graph, Settings, About and Exit"
        return 1
    fi
    # The last five (a menu opened as a window may show its title above them, a panel's menu
    # the bar's changes).
    entry=$(echo "$entries" | tail -n 5 | sed -n "${1}p")
    read -r ex ey <<<"$entry"
    # Onto the entry with a step within it first (through XWayland the first press after the
    # pointer has jumped onto a window may not reach it), then away to the screen's corner, off
    # the windows the compositor centres, or to the place given.
    point move $((ex - 10)) "$ey" wait 200 move "$ex" "$ey" wait 200 click left wait 100 \
        move "${3:-$((width - 5))}" "${4:-$((height - 5))}"
}

# ---- the cases ----------------------------------------------------------------------------

# A fresh desktop with the program loaded on it, in the mode given; false (and the desktop gone)
# when either did not come up.
begin_case() {
    local mode=$1
    start_desktop || { fail "$mode: the desktop did not start"; return 1; }
    if ! start_program "$mode"; then
        fail "$mode: the program's icon did not come up"
        sed -n 1,20p "$rig/program.log"
        stop_desktop
        return 1
    fi
}

# The panel's menu: a right click on the icon in waybar opens it, and Exit ends the program.
panel_menu_case() {
    local mode=$1
    begin_case "$mode" || return
    wait_for 20 icon_drawn || fail "$mode: waybar draws no icon"
    if ! publishes_menu; then
        skips+=("$mode: the panel's menu: the program publishes no menu (its Menu is \"$(item_property Menu)\")")
        stop_desktop
        return
    fi
    if choose 5 panel && wait_for 20 program_ended; then
        note "$mode: Exit from waybar's menu ended the program ($(cat "$rig/program.rc"))"
        [ "$(cat "$rig/program.rc")" = 0 ] || fail "$mode: the program ended with $(cat "$rig/program.rc")"
    else
        fail "$mode: Exit chosen in waybar's menu did not end the program"
        # waybar sends its clicks as one EventGroup call: say whether the program answers it.
        if command -v gdbus >/dev/null; then
            local item
            item=$(items | head -n 1)
            note "the program's answer to an empty EventGroup: $(as_user gdbus call --session \
                --dest "${item%%/*}" --object-path "$(item_property Menu)" \
                --method com.canonical.dbusmenu.EventGroup '@a(isvu) []' 2>&1 | head -n 1)"
        fi
    fi
    stop_desktop
}

# Graph floats at its own size; the editor's title label drags it.
windows_case() {
    local mode=$1
    begin_case "$mode" || return
    wait_for 20 icon_drawn

    # Graph: the second entry.
    if choose 2 any && wait_for 20 windows_more_than 0; then
        # The growth ends at the window's own size: awaited, however slowly a loaded machine
        # draws its steps (a size past it still fails below).
        chart_grown() {
            local w h
            read -r _ _ _ _ w h <<<"$(windows | awk '$5 < 300' | head -n 1)"
            [ -n "$h" ] && [ "$((w >= 184 && h >= 120))" = 1 ]
        }
        wait_for 20 chart_grown
        local chart
        chart=$(windows | awk '$5 < 300' | head -n 1)
        note "$mode: the chart window: $chart"
        read -r kind id cx cy w h <<<"$chart"
        # The pointer onto the chart picture, off the chart across the place where sway centres
        # the viewer, and away: the viewer, if it opened, has closed. (Through XWayland the X
        # server keeps the pointer's last place while the pointer is over no X window, and sends
        # no leave when the pointer goes from the chart straight to a place without X windows.)
        point move $((cx + w / 2)) $((cy + h / 2)) wait 300 move $((cx + w / 2 + 4)) \
            $((cy + h / 2 + 4)) wait 300 move $((cx - 100)) $((cy - 80)) wait 300 \
            move 300 200 wait 300 move $((width - 5)) $((height - 5)) wait 300
        viewer_closed() { [ -z "$(windows | awk '$5 >= 440')" ]; }
        wait_for 10 viewer_closed || fail "$mode: the viewer stays open after the pointer left the chart"
        [ "$kind" = floating ] || fail "$mode: the chart window is $kind, not floating"
        [ "$id" = org.quotelark.Quotelark ] || [ "$id" = quotelark ] ||
            fail "$mode: the chart window's id is $id"
        # Its own size: 2775 x 1815 twips, 185 x 121 pixels at 96 dots per inch.
        if [ "$((w < 184 || w > 186 || h < 120 || h > 122))" = 1 ]; then
            fail "$mode: the chart window is $w x $h, not its own 185 x 121"
        fi
        [ "$id" = org.quotelark.Quotelark ] || [ "$mode" = xcb ] ||
            fail "$mode: the chart window's app id is $id, not org.quotelark.Quotelark"
    else
        fail "$mode: Graph showed no window"
    fi

    # Settings: the third entry, through the program's own menu (with the chart window open a
    # panel's menu is not yet found reliably on the screenshots); the editor is modal, the chart
    # window stays.
    local before
    before=$(window_count)
    if choose 3 own && wait_for 20 windows_more_than "$before"; then
        sleep 0.5
        local editor
        editor=$(windows | awk '$5 >= 400 && $5 < 440' | head -n 1)
        note "$mode: the editor: $editor"
        read -r kind _ ex ey _ _ <<<"$editor"
        [ "$kind" = floating ] || fail "$mode: the editor is $kind, not floating"
        # Press on the title label (left of the close glyph), drag by 150, 100, release.
        local sx=$((ex + 60)) sy=$((ey + 12))
        # (Onto the label first, and a step within it: through XWayland the first press after
        # the pointer has jumped onto a window may not reach it.)
        point move $((sx - 20)) "$sy" wait 300 move "$sx" "$sy" wait 300 down left wait 200 \
            move $((sx + 30)) $((sy + 20)) wait 100 move $((sx + 90)) $((sy + 60)) wait 100 \
            move $((sx + 150)) $((sy + 100)) wait 300 up left wait 200
        moved() {
            local now
            now=$(windows | awk '$5 >= 400 && $5 < 440' | head -n 1)
            read -r _ _ nx ny _ _ <<<"$now"
            [ "$((nx - ex))" -ge 100 ] && [ "$((ny - ey))" -ge 60 ]
        }
        if wait_for 10 moved; then
            note "$mode: the editor moved to $(windows | awk '$5 >= 400 && $5 < 440' | head -n 1 | cut -d' ' -f3,4)"
        else
            fail "$mode: a drag on the editor's title label did not move it ($(windows | awk '$5 >= 400 && $5 < 440' | head -n 1))"
        fi
    else
        fail "$mode: Settings showed no editor"
    fi
    stop_desktop
}

# One pointer device for the steps that follow, until session_pointer_end: each run of the
# pointer helper is a device of its own, and the last one going away takes the pointer from the
# seat, which clients hear as the pointer leaving their windows.
session_pointer() {
    coproc POINTER { as_user "$pointer_tool" "$width" "$height" - 2>/dev/null; }
}
session_point() {
    local reply
    echo "$*" >&"${POINTER[1]}" && read -r -t 30 reply <&"${POINTER[0]}" && [ "$reply" = done ]
}
session_pointer_end() {
    local pid=$POINTER_PID
    exec {POINTER[1]}>&-
    wait "$pid" 2>/dev/null
}

viewer_shows() { [ -n "$(windows | awk '$5 >= 440')" ]; }
viewer_closed() { ! viewer_shows; }

# The viewer opens only on a real entry and closes on every real exit.
viewer_case() {
    local mode=$1
    begin_case "$mode" || return
    wait_for 20 icon_drawn
    # Where the chart window comes up: Graph once, and close it with its glyph.
    local chart
    if ! choose 2 any || ! wait_for 20 windows_more_than 0; then
        fail "$mode: Graph showed no window"
        stop_desktop
        return
    fi
    sleep 1  # the growth's last step
    chart=$(windows | awk '$5 < 300' | head -n 1)
    read -r _ _ cx cy _ _ <<<"$chart"
    point move $((cx + 160)) $((cy + 8)) wait 300 move $((cx + 175)) $((cy + 8)) wait 300 \
        click left wait 200
    wait_for 10 no_windows || fail "$mode: the chart window's glyph did not close it"

    # The pointer rests on the place of the chart picture when Graph brings the window up.
    local rx=$((cx + 92)) ry=$((cy + 70))
    if ! choose 2 any "$rx" "$ry" || ! wait_for 20 windows_more_than 0; then
        fail "$mode: Graph showed no window the second time"
        stop_desktop
        return
    fi
    sleep 1
    session_pointer
    # The pointer "moved" to where it rests: sway tells the window now that the pointer is on
    # it, as a desktop does when a window comes up under the pointer (through XWayland the X
    # server then also learns where the pointer really is).
    session_point move "$rx" "$ry" wait 300
    sleep 1.5
    if viewer_shows; then
        fail "$mode: the viewer opened for a pointer resting where the chart window came up"
    else
        note "$mode: no viewer for the resting pointer"
    fi
    session_point move $((rx + 4)) $((ry + 2)) wait 150 move $((rx + 8)) $((ry + 4)) wait 150 \
        move $((rx + 12)) $((ry + 6)) wait 150
    if wait_for 10 viewer_shows; then
        note "$mode: the viewer opened as the pointer moved on the picture"
        session_point move 60 $((height - 60)) wait 300
        if wait_for 10 viewer_closed; then
            note "$mode: a jump to the desktop closed the viewer"
        elif [ "$mode" = xcb ]; then
            # XWayland (22.1) does not tell its clients: the viewer came up over the chart
            # under the pointer, and sway gives the new window the pointer only when the pointer
            # next moves, so the X server still takes the pointer to be on the chart or the
            # viewer, where it was last told.
            skips+=("$mode: a jump from the picture to the desktop leaves the viewer open (XWayland is not told that the pointer left)")
        else
            fail "$mode: the viewer stays open after a jump from the picture to the desktop"
        fi
    else
        fail "$mode: the viewer did not open as the pointer moved on the chart picture"
    fi
    session_pointer_end
    stop_desktop
}

# The viewer closes as the pointer leaves the chart picture by a few pixels at a time, out of its
# left edge onto the desktop, with the last place on the picture just inside that edge. The chart
# window is moved away from where sway centres the viewer first, so that the pointer leaves the
# picture for the desktop rather than for the viewer.
viewer_steps_case() {
    local mode=$1
    begin_case "$mode" || return
    wait_for 20 icon_drawn
    if ! choose 2 any || ! wait_for 20 windows_more_than 0; then
        fail "$mode: Graph showed no window"
        stop_desktop
        return
    fi
    sleep 1
    # (Placed within the area the bar leaves: the tree counts from the screen's top.)
    sway '[title="^Share Graph$"] move position 40 520' >/dev/null
    chart_moved() {
        local x y
        read -r _ _ x y _ _ <<<"$(windows | awk '$5 < 300' | head -n 1)"
        [ "$x" = 40 ] && [ "${y:-0}" -ge 520 ]
    }
    if ! wait_for 10 chart_moved; then
        fail "$mode: sway did not move the chart window ($(windows | awk '$5 < 300' | head -n 1))"
        stop_desktop
        return
    fi
    local cx cy
    read -r _ _ cx cy _ _ <<<"$(windows | awk '$5 < 300' | head -n 1)"
    session_pointer
    # Onto the picture (its left part, midway down) and a few moves on it: the viewer opens.
    local px=$((cx + 14)) py=$((cy + 70))
    session_point move "$px" "$py" wait 200 move $((px + 3)) $((py + 1)) wait 150 \
        move $((px + 6)) $((py + 2)) wait 150
    if ! wait_for 10 viewer_shows; then
        fail "$mode: the viewer did not open as the pointer moved on the chart picture"
        session_pointer_end
        stop_desktop
        return
    fi
    # Out of the left edge by 3 pixels a step, 60 ms apart, on to 30 pixels beyond it.
    local steps=() x
    for ((x = px + 6; x >= cx - 30; x -= 3)); do steps+=(move "$x" $((py + 2)) wait 60); done
    session_point "${steps[@]}"
    if wait_for 10 viewer_closed; then
        note "$mode: leaving the picture 3 pixels at a time closed the viewer"
    else
        fail "$mode: the viewer stays open after the pointer left the picture 3 pixels at a time"
    fi
    session_pointer_end
    stop_desktop
}

# Sourced (to try a case by hand): the functions only.
if [ "${BASH_SOURCE[0]}" != "$0" ]; then trap - EXIT; return 0; fi

for mode in wayland xcb; do
    echo "== $mode: the panel's menu"
    panel_menu_case "$mode"
    echo "== $mode: the chart window and the editor"
    windows_case "$mode"
    echo "== $mode: the viewer"
    viewer_case "$mode"
    echo "== $mode: the viewer, leaving the picture by small steps"
    viewer_steps_case "$mode"
done

echo "the Wayland desktop took $((SECONDS - started)) s"
for skip in "${skips[@]}"; do echo "SKIPPED: $skip"; done
if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
exit 0
