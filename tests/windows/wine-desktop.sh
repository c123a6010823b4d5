# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# A Windows desktop for the tests, under wine: a fresh wine prefix of its own, a private X
# server (Xvfb) and wine's own shell on it (explorer's desktop "shell": a taskbar with the
# notification area at the bottom right). Sourced by run-e2e.sh and run-installer-test.sh.
#
#   desktop_start WORK     makes WORK/prefix, starts the X server and the shell, builds deskprobe
#   desktop_stop           ends everything desktop_start started; removes the prefix when no
#                          check failed
#   win ARGS...            runs a Windows program in the prefix (wine64 ARGS)
#   probe tray|windows|workarea|processes
#                          what deskprobe sees (tools/deskprobe.c), CR-free
#   wait_until SECONDS CMD...   runs CMD until it succeeds; fails when it has not within SECONDS
#   check NAME CMD...      runs CMD; counts and prints a pass or a failure
#   summary                prints "N passed, N failed"; its status is 0 only when none failed
#
# Windows programs see the host's loopback, so fakes on 127.0.0.1 serve them. Wine hands a
# program every environment variable except the QT_ ones (those reach it as WINEQT_...).

windows_tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WINE64=${WINE64:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
WINESERVER=${WINESERVER:-$(command -v wineserver || echo /usr/lib/wine/wineserver)}
passed=0
failed=0
xvfb_pid=""
explorer_pid=""
desktop_work=""

check() {
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "PASS: $name"
    else
        failed=$((failed + 1))
        echo "FAIL: $name"
    fi
}

# For a check of a run's exit code: true when it is the expected one, else says which it was.
ended_with() {
    [ "$2" -eq "$1" ] || {
        echo "  it ended with $2"
        return 1
    }
}

summary() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# Waiting is for events: the condition is asked again until it holds; the limit only ends a
# test whose subject never comes.
wait_until() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.5
    done
}

win() { "$WINE64" "$@"; }

# A query of the desktop or the prefix (deskprobe, reg query), which changes nothing: when wine
# lost it as it started (it failed having printed nothing, not even an error; see
# docs/testing.md), it is asked once more, and wine.log says so. Its output comes whole at its end.
win_query() {
    local out status attempt err
    err=$(mktemp)
    for attempt in 1 2; do
        status=0
        out=$(win "$@" 2>"$err") || status=$?
        [ "$status" -ne 0 ] && [ -z "$out" ] && [ ! -s "$err" ] && [ "$attempt" = 1 ] || break
        echo "wine lost '$*' (status $status) as it started; asked once more" |
            tee -a "$desktop_work/wine.log" >&2
    done
    cat "$err" >&2
    rm -f -- "$err"
    [ -z "$out" ] || printf '%s\n' "$out"
    return "$status"
}

probe() { win_query "$desktop_work/deskprobe.exe" "$@" 2>/dev/null | tr -d '\r'; }

# A wine prefix can come out of its first start incomplete: it must run a command and hold the
# system folder.
prefix_sound() {
    [ -d "$WINEPREFIX/drive_c/windows/system32" ] &&
        [ "$(win cmd /c echo ok 2>/dev/null | tr -d '\r')" = ok ]
}

make_prefix() {
    rm -rf -- "$WINEPREFIX"
    win wineboot --init >>"$desktop_work/wine.log" 2>&1
    "$WINESERVER" -w
}

taskbar_up() { probe windows | grep -q $'\tShell_TrayWnd\t'; }

desktop_start() {
    desktop_work=$1
    mkdir -p -- "$desktop_work"
    export WINEPREFIX="$desktop_work/prefix" WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
    # No Mono or Gecko prompts, and no menu entries or file links on the host's own desktop.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    : >"$desktop_work/wine.log"
    make_prefix
    if ! prefix_sound; then
        echo "The new wine prefix is incomplete; making it again." >&2
        make_prefix
        prefix_sound || { echo "No working wine prefix in $WINEPREFIX." >&2; return 1; }
    fi
    # Every program of the prefix joins the one desktop, "shell", which has the taskbar.
    win reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d shell /f >/dev/null 2>&1
    win reg add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d 1024x768 /f >/dev/null 2>&1
    "$WINESERVER" -w

    x86_64-w64-mingw32-gcc -O2 -o "$desktop_work/deskprobe.exe" \
        "$windows_tests_dir/tools/deskprobe.c" -lcomctl32 -lpsapi ||
        { echo "Cannot build deskprobe (x86_64-w64-mingw32-gcc)." >&2; return 1; }

    local display_file="$desktop_work/display"
    : >"$display_file"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" \
        >"$desktop_work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_until 30 test -s "$display_file" || { echo "Xvfb did not start." >&2; return 1; }
    DISPLAY=":$(head -n 1 "$display_file")"
    export DISPLAY
    win explorer /desktop=shell,1024x768 >>"$desktop_work/wine.log" 2>&1 &
    explorer_pid=$!
    wait_until 120 taskbar_up || { echo "wine's desktop shows no taskbar." >&2; return 1; }
}

desktop_stop() {
    [ -n "${WINEPREFIX-}" ] && "$WINESERVER" -k 2>/dev/null
    [ -z "$explorer_pid" ] || wait "$explorer_pid" 2>/dev/null
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    xvfb_pid=""
    explorer_pid=""
    # A prefix is hundreds of megabytes: kept only for a look after a failure.
    if [ "$failed" -eq 0 ] && [ -n "${WINEPREFIX-}" ] && [ -d "$WINEPREFIX/drive_c" ]; then
        rm -rf -- "$WINEPREFIX"
    fi
    return 0
}

# The tip of the notification icon whose tip matches the pattern (grep -E), and its place.
tray_line() { probe tray | grep -E -m 1 $'\t'"$1"; }
tray_count() { probe tray | grep -c . || true; }

# Centre of a "left top right bottom" place.
centre_of() {
    local l t r b
    read -r l t r b <<<"$1"
    echo "$(((l + r) / 2)) $(((t + b) / 2))"
}

# A picture of the whole screen.
screenshot() { import -display "$DISPLAY" -window root "$1"; }

# Whether a Windows process runs with this executable name.
process_runs() { probe processes | cut -f3 | grep -qix -- "$1"; }

# The program's visible windows, as "probe windows" prints them.
program_windows() { probe windows | awk -F'\t' 'tolower($2) == "quotelark.exe"'; }
# The tray's menu: Qt's pop-up window of the program.
menu_place() { program_windows | awk -F'\t' '$3 ~ /QWindowPopup/' | head -n 1 | cut -f1; }
menu_open() { [ -n "$(menu_place)" ]; }
menu_gone() { ! menu_open; }

# Picks item N (from 1) of the open menu, which has COUNT items, with a click, then moves the
# pointer off to the screen's top left, away from the windows that open at the bottom right.
# (Wine hands the X server's keys to its foreground window, which the tray's menu is not.)
# The pause lets the menu see the pointer on the item before the click.
pick() {  # N COUNT
    local place items x y
    place=$(menu_place)
    [ -n "$place" ] || { echo "  no menu to pick from" >&2; return 1; }
    mapfile -t items < <(menu_items "$place")
    [ "${#items[@]}" -eq "$2" ] ||
        { echo "  the menu shows ${#items[@]} items, not $2" >&2; return 1; }
    read -r x y <<<"${items[$(($1 - 1))]}"
    xdotool mousemove "$x" "$y" sleep 1 click 1 mousemove 100 100
    wait_until 30 menu_gone
}

# The centres of a pop-up menu's items, top to bottom, as "x y" lines, read from its picture:
# an item is a band of rows with dark pixels (its text, or the highlight behind it); the
# separators between them are light lines. PLACE is the menu's "left top right bottom".
menu_items() {
    local l t r b
    read -r l t r b <<<"$1"
    import -display "$DISPLAY" -window root -crop "$((r - l))x$((b - t))+$l+$t" \
        -colorspace Gray -compress none pgm:- | python3 -c '
import sys
left, top = int(sys.argv[1]), int(sys.argv[2])
data = sys.stdin.read().split()
width, height, most = int(data[1]), int(data[2]), int(data[3])
pixels = list(map(int, data[4:4 + width * height]))
dark = [any(v < most * 0.4 for v in pixels[y * width:(y + 1) * width]) for y in range(height)]
bands, start = [], None
for y, d in enumerate(dark + [False]):
    if d and start is None:
        start = y
    elif not d and start is not None:
        if y - start >= 3:  # a stray pixel is no item
            bands.append((start, y - 1))
        start = None
for first, last in bands:
    print(left + width // 2, top + (first + last) // 2)
' "$l" "$t"
}
