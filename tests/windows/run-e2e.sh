#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program end to end under wine, on wine's desktop (explorer's shell: a taskbar with
# the notification area), in a fresh wine prefix:
#   tests/windows/run-e2e.sh PROGRAM_FOLDER [WORK_FOLDER] [--screenshots DIR]
# PROGRAM_FOLDER is the Windows program folder (build-windows/bin). A copy of it runs from C:\
# with two shares, AAPL (US) and VOD (GB). Nothing listens at its quote address, so the program
# starts its own gateway from its folder; the gateway's public sources are a fake on loopback
# (fake_sources.py) that answers in the real shapes.
#  - the program starts quotelark-quoteserver.exe, its child, which listens at the address;
#  - two notification icons, whose tips read price, share code and time ("231.40 - (AAPL) -
#    Updated 13:05"), as deskprobe reads them from the shell's own tips;
#  - both icons show the unchanged picture (key06.ico, compared pixel by pixel);
#  - the price moves and the gateway is killed: a right click on an icon opens the pop-up menu,
#    whose Refresh starts the gateway again and shows the new price with the arrow up;
#  - Graph slides the chart window in at the bottom right of the screen (right edge on the
#    screen's, bottom 40 px above it), with that share's chart, downloaded into the temp folder
#    (chrtgif0.gif), on it; the pointer resting on the chart shows it full size; its close
#    glyph closes it;
#  - Settings opens the editor, whose Save writes the share list with CR LF line ends, and the
#    icons come back with their prices;
#  - About shows the splash window, which goes by itself;
#  - Exit ends the program with 0, removes both icons and ends the gateway;
#  - with [Gateway] Mode=simulate in its settings the program starts the simulation instead,
#    whose prices its icons show; Exit ends both.
# With --screenshots DIR it leaves windows-tray.png, windows-chart.png and windows-viewer.png
# there. Prints "N passed, N failed" last; exits 0 only when nothing failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=wine-desktop.sh
source "$here/wine-desktop.sh"

shots=""
args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --screenshots) shots=$(mkdir -p -- "$2" && realpath -- "$2"); shift 2 ;;
        *) args+=("$1"); shift ;;
    esac
done
if [ ${#args[@]} -lt 1 ] || [ ${#args[@]} -gt 2 ]; then
    echo "Usage: $0 PROGRAM_FOLDER [WORK_FOLDER] [--screenshots DIR]" >&2
    exit 2
fi
folder=$(realpath -- "${args[0]}")
[ -f "$folder/quotelark.exe" ] || { echo "No quotelark.exe in $folder" >&2; exit 2; }
work=${args[1]:-$(mktemp -d /tmp/quotelark-windows-e2e.XXXXXX)}
mkdir -p -- "$work"
work=$(realpath -- "$work")

fake_pid=""
program_pid=""
finish() {
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null
    desktop_stop
    if [ -n "$fake_pid" ]; then
        exec 7>&-
        kill "$fake_pid" 2>/dev/null
        wait "$fake_pid" 2>/dev/null
    fi
}
trap finish EXIT
desktop_start "$work" || { echo "0 passed, 1 failed"; exit 1; }
echo "Work folder: $work (DISPLAY=$DISPLAY)"

program="$WINEPREFIX/drive_c/Quotelark"
cp -r -- "$folder" "$program"
rm -f -- "$program/quotelark.dat" "$program/quotelark.ini" "$program/quotelark.installed"

# The fake sources; they end when this script closes their input.
fifo="$work/fake-input"
rm -f -- "$fifo" && mkfifo -- "$fifo"
prices="$work/prices"
: >"$prices"
# The port file of an earlier run goes first: the new one is truncated only once the fake has
# started, which may come after this script has looked.
rm -f -- "$work/fake-port"
python3 "$here/fake_sources.py" "$work/sources.log" "$prices" <"$fifo" >"$work/fake-port" &
fake_pid=$!
exec 7>"$fifo"
wait_until 30 grep -qx '[0-9][0-9]*' "$work/fake-port" || { echo "The fake sources did not start."; exit 1; }
sources="http://127.0.0.1:$(head -n 1 "$work/fake-port")"

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port)
listens() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
not_listening() { ! listens; }
printf '%s\r\n' "[Addresses]" "QuoteServerAddress=http://127.0.0.1:$port" \
    "ChartServerAddress=http://127.0.0.1:$port" "UpdateSiteAddress=http://127.0.0.1:$port/" \
    >"$program/quotelark.ini"
printf '%s\r\n' "AAPL,,,999,US,0" "VOD,,,999,GB,0" >"$program/quotelark.dat"

# The program's own log, with what it fetched and why a fetch failed, on its standard error
# (with no console, a Windows program's log goes to the debugger); wine takes WINEQT_* as QT_*.
program_log=(WINEQT_FORCE_STDERR_LOGGING=1 "WINEQT_LOGGING_RULES=quotelark.*.debug=true")
started_at=$(date +%H:%M)
QUOTELARK_YAHOO_BASE=$sources QUOTELARK_COOKIE_BASE=$sources/fc \
    QUOTELARK_NASDAQ_BASE=$sources/nasdaq env "${program_log[@]}" \
    "$WINE64" 'C:\Quotelark\quotelark.exe' >"$work/program.log" 2>&1 &
program_pid=$!
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

# --- its gateway ---------------------------------------------------------------------------
# Wine hands process ids out again: the gateway is known by its name and its parent's, in one
# listing.
gateway_is_child() {
    probe processes | awk -F'\t' '
        tolower($3) == "quotelark.exe" { program[$1] = 1 }
        tolower($3) == "quotelark-quoteserver.exe" { parent[$1] = $2 }
        END { for (p in parent) if (parent[p] in program) found = 1; exit !found }'
}
check "the program starts its gateway, which listens at the quote address" wait_until 120 listens
check "the gateway is the program's child" gateway_is_child

# --- the icons and their tips --------------------------------------------------------------
aapl_price='231\.40'
tip_pattern() { echo "^$1 - \\($2\\) - Updated ([0-9]{1,2}):([0-9]{2})$"; }
tips() { probe tray | cut -f2-; }
both_priced() {
    local now
    now=$(tips)
    grep -qE "$(tip_pattern "$aapl_price" AAPL)" <<<"$now" &&
        grep -qE "$(tip_pattern 72\\.46 VOD)" <<<"$now"
}
check "two icons whose tips read price, code and time" wait_until 180 both_priced
tips | sed 's/^/  tip: /'
check "exactly two icons" test "$(tray_count)" -eq 2
# The time is the time of day of the update: between the start and now.
tip_time_sound() {
    local shown ended
    ended=$(date +%H:%M)
    shown=$(tips | sed -nE 's/.* - \(AAPL\) - Updated ([0-9]{1,2}):([0-9]{2})$/\1 \2/p')
    read -r h m <<<"$shown"
    shown=$(printf '%02d:%s' "$((10#$h))" "$m")
    [[ "$shown" > "$started_at" || "$shown" == "$started_at" ]] &&
        [[ "$shown" < "$ended" || "$shown" == "$ended" ]] ||
        { echo "  tip time $shown, not from $started_at to $ended" >&2; return 1; }
}
check "the tip's time is the time of the update" tip_time_sound

icon_place() { tray_line "[0-9.]+ - \\($1\\)" | cut -f1; }
aapl=$(icon_place AAPL)
if [ -n "$aapl" ]; then
    read -r ax ay <<<"$(centre_of "$aapl")"
else
    ax=1014 ay=758
fi
if [ -n "$shots" ]; then
    # The tip, shown as the pointer rests on the icon.
    xdotool mousemove "$ax" "$ay"
    tip_window() { probe windows | grep -q $'\texplorer.exe\ttooltips_class32\t'; }
    wait_until 20 tip_window
    import -display "$DISPLAY" -window root -crop 480x160+544+608 "$shots/windows-tray.png"
fi

# --- the pop-up menu -----------------------------------------------------------------------
open_menu() {
    xdotool mousemove "$ax" "$ay" click 3
    wait_until 30 menu_open
}
# --- the pictures ------------------------------------------------------------------------
# An icon shows a status picture when its pixels on the taskbar are the picture's 16 px image
# on the taskbar's colour (a few pixels of slack for the blending of the edges).
icon_shows() {  # CODE PICTURE
    local place l t r b background differ
    place=$(icon_place "$1")
    [ -n "$place" ] || return 1
    read -r l t r b <<<"$place"
    import -display "$DISPLAY" -window root -crop "$((r - l))x$((b - t))+$l+$t" +repage \
        "$work/icon-$1.png"
    background=$(convert "$work/icon-$1.png" -format '%[pixel:p{0,0}]' info:)
    convert "$program/$2[0]" -background "$background" -flatten -gravity center \
        -extent "$((r - l))x$((b - t))" "$work/picture-$2.png"
    differ=$(compare -metric AE -fuzz 10% "$work/icon-$1.png" "$work/picture-$2.png" null: 2>&1)
    [ "${differ%% *}" -le 8 ] 2>/dev/null ||
        { echo "  $1's icon differs from $2 in $differ pixels" >&2; return 1; }
}
# A share's first price is also its stored one: unchanged.
check "AAPL's icon shows the unchanged picture" icon_shows AAPL key06.ico
check "VOD's icon shows the unchanged picture" icon_shows VOD key06.ico

# --- Refresh, with the gateway gone ---------------------------------------------------------
# The price moves; the gateway ends (its answers are kept a while, so only a new one sees the
# move); Refresh finds it gone, starts it again and shows the new price, an arrow up.
echo "AAPL 240.00" >"$prices"
win taskkill /F /IM quotelark-quoteserver.exe >>"$work/wine.log" 2>&1
check "the killed gateway no longer listens" wait_until 60 not_listening
check "a right click on an icon opens the menu" open_menu
screenshot "$work/menu.png"
check "the menu has its five items, and Refresh is picked" pick 1 5
aapl_moved() { tips | grep -qE "$(tip_pattern 240\.00 AAPL)"; }
check "Refresh starts the gateway again and shows the new price" wait_until 120 aapl_moved
tips | sed 's/^/  tip: /'
check "the started gateway is the program's child" gateway_is_child
check "AAPL's icon shows the arrow up" icon_shows AAPL arw05up.ico
check "VOD's icon still shows the unchanged picture" icon_shows VOD key06.ico

# --- Graph ---------------------------------------------------------------------------------
check "a right click opens the menu for Graph" open_menu
check "Graph is picked" pick 2 5
chart_line() { program_windows | awk -F'\t' '$4 == "Share Graph"' | head -n 1; }
# Slid in: its right edge on the screen's, its bottom 600 twips (40 px) above the screen's, at
# least its laid-out height (1815 twips, 121 px) and less than 50 twips (4 px) more.
chart_in_place() {
    local l t r b
    read -r l t r b _ <<<"$(chart_line | cut -f1)"
    [ -n "${b-}" ] && [ "$r" -eq 1024 ] && [ "$b" -eq 728 ] && [ $((b - t)) -ge 121 ] &&
        [ $((b - t)) -le 124 ]
}
check "Graph slides the chart window in at the bottom right" wait_until 60 chart_in_place
chart_line | sed 's/^/  chart window: /'
temp=$(win winepath -u "$(win cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null | tr -d '\r')
chart_file=$(find "$temp" -name chrtgif0.gif 2>/dev/null | head -n 1)
is_gif() {
    [ -n "$1" ] || return 1
    case "$(head -c 6 "$1")" in GIF87a | GIF89a) return 0 ;; esac
    return 1
}
check "AAPL's chart is in the temp folder" is_gif "$chart_file"
# The window shows a picture: many colours where only the grey background and the title bar
# would be without one.
chart_shows_picture() {
    local l t r b colours
    read -r l t r b <<<"$(chart_line | cut -f1)"
    [ -n "${b-}" ] || return 1
    import -display "$DISPLAY" -window root -crop "$((r - l))x$((b - t - 20))+$l+$((t + 20))" "$work/chart-window.png"
    colours=$(identify -format '%k' "$work/chart-window.png")
    [ "$colours" -ge 8 ] || { echo "  the chart window shows $colours colours" >&2; return 1; }
}
check "the chart window shows the chart" chart_shows_picture
if [ -n "$shots" ]; then
    import -display "$DISPLAY" -window root -crop 480x300+544+468 "$shots/windows-chart.png"
fi
# Its close glyph lies at the right end of its title bar.
chart_gone() { [ -z "$(chart_line)" ]; }
read -r cl ct cr cb <<<"$(chart_line | cut -f1)"
if [ -n "${ct-}" ]; then
    # Resting the pointer on the chart shows it full size; moving off closes that again.
    viewer_open() { program_windows | awk -F'\t' '$4 == "Quotelark"' | grep -q .; }
    viewer_gone() { ! viewer_open; }
    xdotool mousemove "$(((cl + cr) / 2))" "$(((ct + cb) / 2 + 10))"
    check "resting the pointer on the chart shows it full size" wait_until 30 viewer_open
    [ -z "$shots" ] || screenshot "$shots/windows-viewer.png"
    xdotool mousemove 100 100
    check "moving the pointer off closes the full-size chart" wait_until 30 viewer_gone
    xdotool mousemove "$((cl + 175))" "$((ct + 9))" sleep 0.3 click 1 mousemove 100 100
    check "the close glyph closes the chart window" wait_until 30 chart_gone
else
    check "the chart window is there to close" false
fi

# --- Settings: the editor saves the list with CR LF ----------------------------------------
touch -d '2001-01-01 00:00' "$program/quotelark.dat"
check "a right click opens the menu again" open_menu
check "Settings is picked" pick 3 5
editor_line() { program_windows | awk -F'\t' '$4 == "User Settings"' | head -n 1; }
editor_open() { [ -n "$(editor_line)" ]; }
check "Settings opens the editor" wait_until 60 editor_open
read -r el et _ <<<"$(editor_line | cut -f1)"
saved() { [ "$(stat -c %Y "$program/quotelark.dat")" -gt "$(date -d '2001-01-02' +%s)" ]; }
if [ -n "${et-}" ]; then
    # Save: 1920, 3840 twips from the corner, 795 x 375.
    xdotool mousemove "$((el + 154))" "$((et + 268))" click 1
fi
editor_gone() { ! editor_open; }
check "Save closes the editor" wait_until 60 editor_gone
check "Save writes the share list" wait_until 60 saved
# Every line ends in CR LF, and both entries are there.
crlf_list() {
    local file="$program/quotelark.dat"
    [ "$(tr -cd '\n' <"$file" | wc -c)" -eq 2 ] &&
        [ "$(grep -c $'\r$' "$file")" -eq 2 ] &&
        [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] &&
        grep -q '^AAPL,,,999,US,' "$file" && grep -q '^VOD,,,999,GB,' "$file" ||
        { od -c "$file" | head -n 8 >&2; return 1; }
}
check "the saved list has CR LF line ends" crlf_list
aapl_price='240\.00'
check "the icons come back with their prices" wait_until 180 both_priced
check "still two icons" test "$(tray_count)" -eq 2
aapl=$(icon_place AAPL)
[ -z "$aapl" ] || read -r ax ay <<<"$(centre_of "$aapl")"

# --- About: the splash window, which goes by itself ----------------------------------------
check "a right click opens the menu for About" open_menu
check "About is picked" pick 4 5
# The splash window is a program of its own, quotelark-splash.exe.
splash_open() { probe windows | awk -F'\t' '$4 == "Quotelark" && tolower($2) ~ /^quotelark/' | grep -q .; }
splash_gone() { ! splash_open; }
check "About shows the splash window" wait_until 60 splash_open
check "the splash window goes by itself" wait_until 120 splash_gone

# --- Exit ----------------------------------------------------------------------------------
check "a right click opens the menu for Exit" open_menu
check "Exit is picked" pick 5 5
if wait_until 60 program_ended; then
    wait "$program_pid"
    status=$?
    program_pid=""
    check "Exit ends the program with 0" test "$status" -eq 0
else
    check "Exit ends the program" false
fi
no_icons() { [ "$(tray_count)" -eq 0 ]; }
check "Exit removes both icons" wait_until 30 no_icons
no_gateway() { ! probe processes | cut -f3 | grep -qix quotelark-quoteserver.exe; }
check "the gateway ends with the program" wait_until 60 no_gateway
check "nothing listens at the quote address any more" wait_until 30 not_listening

# --- the simulation, which the program starts itself when its settings ask for it ----------
port=$(free_port)
printf '%s\r\n' "[Addresses]" "QuoteServerAddress=http://127.0.0.1:$port" \
    "ChartServerAddress=http://127.0.0.1:$port" "UpdateSiteAddress=http://127.0.0.1:$port/" \
    "[Gateway]" "Mode=simulate" >"$program/quotelark.ini"
printf '%s\r\n' "LARK,,,999,GB,0" "WREN,,,999,US,0" >"$program/quotelark.dat"
env "${program_log[@]}" "$WINE64" 'C:\Quotelark\quotelark.exe' >"$work/simulated.log" 2>&1 &
program_pid=$!
check "with Mode=simulate the program starts its gateway" wait_until 120 listens
# The gateway's status answer names its mode.
status_json() {
    timeout 9 bash -c '
        exec 3<>"/dev/tcp/127.0.0.1/$1" || exit 1
        printf "GET /status.json HTTP/1.0\r\nHost: 127.0.0.1:%s\r\n\r\n" "$1" >&3
        cat <&3' _ "$port" 2>/dev/null
}
simulating() { status_json | grep -q '"mode": *"simulated"'; }
check "that gateway serves simulated prices" simulating
simulated_prices() {
    local now
    now=$(tips)
    grep -qE "$(tip_pattern '[0-9]+\.[0-9]+' LARK)" <<<"$now" &&
        grep -qE "$(tip_pattern '[0-9]+\.[0-9]+' WREN)" <<<"$now"
}
check "both icons show simulated prices" wait_until 180 simulated_prices
tips | sed 's/^/  tip: /'
place=$(icon_place LARK)
if [ -n "$place" ]; then
    read -r ax ay <<<"$(centre_of "$place")"
    open_menu && pick 5 5
fi
if wait_until 60 program_ended; then
    wait "$program_pid"
    status=$?
    program_pid=""
    check "Exit ends the simulating program with 0" test "$status" -eq 0
else
    check "Exit ends the simulating program" false
fi
check "the simulation ends with the program" wait_until 60 no_gateway

if [ "$failed" -gt 0 ]; then
    echo "--- the program's output (its gateway's among it) ---"
    tail -n 30 "$work/program.log" "$work/simulated.log"
fi
summary
