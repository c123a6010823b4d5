#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program on GNOME Shell, headless: Debian's gnome-shell as a Wayland compositor on its
# headless backend (software rendering, XWayland on demand), with Debian's AppIndicator extension
# as the tray, a private session bus and a private system bus (no login manager on it, which GNOME
# Shell tolerates). Two shares on the simulated quote gateway. In both modes, Qt on Wayland itself
# and Qt through XWayland (xcb), the program is started again and again on the same desktop, and
# each start must show:
#   - both icons in the top bar, each drawn, each with its share's label ("LARK 1024.84 +0.99%") as the
#     program publishes it;
#   - a right click on the second share's icon draws the program's menu; choosing Graph there
#     opens the chart window (native or through XWayland as the mode says) with that share's chart
#     file read and no other's;
#   - both icons are still shown after that (the extension can drop an icon it showed at first);
#   - Exit from the first share's menu ends the program with status 0, and both icons leave;
#   - the chart window is transient for no window that is never mapped (GNOME Shell calls
#     that an invalid WM_TRANSIENT_FOR in its log; how often it does so for any window of the
#     program is counted).
# What the desktop shows is read by a small extension of the rig's own
# (quotelark-rig@quotelark.org, beside this script): the top bar's buttons with their icons and
# texts, the open menu's entries, the windows; it also moves and clicks a pointer of its own
# through the compositor's input stack. Every start is reported on a line of its own.
# As root, the desktop and the program run as nobody.
#
# usage: run-gnome-rig.sh [--install] [--busy] BIN_DIR [STARTS [MODES]]
#   --install  install the Debian packages below when any is missing (needs root or sudo)
#   --busy     keep every processor the rig may run on busy (one busy loop each, as many as
#              nproc counts), as on a loaded machine
#   BIN_DIR    the program folder (build/bin)
#   STARTS     starts of the program in each mode (10)
#   MODES      the modes, of "wayland xcb" (both)
# Exit status: 0 passed, 1 failed, 77 the desktop's programs are missing (skipped).
set -uo pipefail

# What the rig needs beyond the build (scripts/deps.sh does not install these).
packages=(gnome-shell gnome-shell-extension-appindicator xwayland dbus libglib2.0-bin jq
    inotify-tools fonts-dejavu-core qt6-wayland)

if [ "${1:-}" = --install ]; then
    shift
    missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
            "${missing[@]}" >/dev/null || exit 1
    fi
fi

busy=no
if [ "${1:-}" = --busy ]; then
    busy=yes
    shift
fi
bin_dir=$(realpath "${1:?usage: run-gnome-rig.sh [--install] [--busy] BIN_DIR [STARTS [MODES]]}")
starts=${2:-10}
read -r -a modes <<<"${3:-wayland xcb}"
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
extension_uuid=quotelark-rig@quotelark.org
indicators_uuid=ubuntu-appindicators@ubuntu.com
width=1280
height=800
started=$SECONDS

for tool in gnome-shell Xwayland dbus-daemon gdbus jq inotifywait setpriv; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed (run-gnome-rig.sh --install installs the desktop)"
        exit 77
    fi
done
if [ ! -d "/usr/share/gnome-shell/extensions/$indicators_uuid" ]; then
    echo "SKIPPED: no AppIndicator extension (run-gnome-rig.sh --install installs it)"
    exit 77
fi
if [ "$(id -u)" -eq 0 ] && ! id nobody >/dev/null 2>&1; then
    echo "SKIPPED: running as root and there is no user nobody to run the desktop as"
    exit 77
fi
# XWayland's sockets: mutter wants the shared folder as every system makes it, writable by all
# with the sticky bit (an X server run by a user may have made it for itself only).
if [ "$(stat -c %a /tmp/.X11-unix 2>/dev/null)" != 1777 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
    else
        echo "SKIPPED: /tmp/.X11-unix is not writable by all with the sticky bit (mode 1777)"
        exit 77
    fi
fi

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
note() { echo "  $*"; }

# ---- the desktop --------------------------------------------------------------------------

# Runs a command as the desktop's user, in the desktop's environment.
as_user() {
    local become=()
    [ "$(id -u)" -eq 0 ] && become=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    "${become[@]}" env -i PATH=/usr/bin:/bin HOME="$rig/home" XDG_RUNTIME_DIR="$rig/run" \
        XDG_CONFIG_HOME="$rig/home/.config" XDG_DATA_HOME="$rig/home/.local/share" \
        XDG_CACHE_HOME="$rig/home/.cache" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME \
        WAYLAND_DISPLAY=wayland-0 DBUS_SESSION_BUS_ADDRESS="unix:path=$rig/run/bus" \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$rig/system_bus" LANG=C.UTF-8 NO_AT_BRIDGE=1 \
        GSETTINGS_BACKEND=keyfile "$@"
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

# A call to the desktop's session bus; the answer on standard output.
call() {
    local dest=$1 path=$2 method=$3
    shift 3
    as_user timeout 20 gdbus call --session --dest "$dest" --object-path "$path" \
        --method "$method" "$@"
}

# A method of the rig's extension; a text answer unwrapped from gdbus's ('...',).
rig_call() {
    local out
    out=$(call org.gnome.Shell /org/quotelark/Rig "org.quotelark.Rig.$1" "${@:2}") || return 1
    out=${out#\(\'}
    out=${out%\',)}
    printf '%s\n' "$out"
}

watcher_property() {
    call org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierWatcher "$1"
}
host_registered() { watcher_property IsStatusNotifierHostRegistered | grep -q true; }
rig_ready() { call org.gnome.Shell /org/quotelark/Rig org.quotelark.Rig.Ready | grep -q true; }

start_desktop() {
    rig=$(mktemp -d /tmp/quotelark-gnome.XXXXXX)
    chmod 755 "$rig"
    mkdir -p "$rig/run" "$rig/home/.local/share/gnome-shell/extensions" "$rig/home/.config" \
        "$rig/bin"
    chmod 700 "$rig/run" "$rig/home"
    cp -r "$here/$extension_uuid" "$rig/home/.local/share/gnome-shell/extensions/"
    # The system bus: Debian's own rules, without its service folders (nothing is started on
    # demand), its user, its pid file and its socket.
    sed -e '/<user>/d' -e '/<standard_system_servicedirs\/>/d' -e '/<servicehelper>/d' \
        -e '/<pidfile>/d' -e '/<syslog\/>/d' \
        -e "s|<listen>.*</listen>|<listen>unix:path=$rig/system_bus</listen>|" \
        /usr/share/dbus-1/system.conf >"$rig/system.conf"
    # The shell's settings: both extensions on, no welcome tour, no screen lock.
    mkdir -p "$rig/home/.config/glib-2.0/settings"
    cat >"$rig/home/.config/glib-2.0/settings/keyfile" <<EOF
[org/gnome/shell]
enabled-extensions=['$indicators_uuid', '$extension_uuid']
welcome-dialog-last-shown-version='999'

[org/gnome/desktop/screensaver]
lock-enabled=false

[org/gnome/desktop/session]
idle-delay=uint32 0
EOF
    [ "$(id -u)" -eq 0 ] && chown -R nobody:nogroup "$rig"
    as_user dbus-daemon --config-file="$rig/system.conf" --fork --print-pid \
        >"$rig/system-dbus.pid" 2>"$rig/system-dbus.log"
    as_user dbus-daemon --session --address="unix:path=$rig/run/bus" --fork --print-pid \
        >"$rig/dbus.pid" 2>"$rig/dbus.log"
    as_user gnome-shell --headless --wayland --virtual-monitor "${width}x${height}" \
        --wayland-display wayland-0 >"$rig/shell.log" 2>&1 &
    shell_pid=$!
    # Up: the rig's extension answers and the AppIndicator extension's watcher has its host.
    shell_gone() { ! kill -0 "$shell_pid" 2>/dev/null; }
    ready_or_gone() { shell_gone || { rig_ready && host_registered; }; }
    if ! wait_for 120 ready_or_gone || shell_gone; then
        echo "GNOME Shell did not start (or without its extensions):"
        tail -n 30 "$rig/shell.log"
        return 1
    fi
    # XWayland, started with the shell: where its clients connect.
    x11_ready() {
        read -r -a x11_environment <<<"$(rig_call X11Environment)"
        [[ "${x11_environment[0]:-}" == DISPLAY=:* ]]
    }
    if ! wait_for 30 x11_ready; then
        echo "GNOME Shell started no XWayland (${x11_environment[*]:-})"
        return 1
    fi
}

# The processes of the desktop's user in this desktop (its runtime folder), or those of a name.
rig_processes() {
    local pid
    for pid in $(pgrep -U "$(as_user id -u)" ${1:+-x "$1"} 2>/dev/null); do
        { tr "\\0" "\\n" <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$rig/run" &&
            echo "$pid"
    done
}

# Ends a process and whatever is left of it within a few seconds.
end_process() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
}

stop_desktop() {
    [ -n "${rig:-}" ] || return 0
    stop_program
    end_process "${gateway_pid:-}"
    gateway_pid=
    end_process "${shell_pid:-}"
    wait "${shell_pid:-}" 2>/dev/null
    shell_pid=
    # What the shell started on the session bus (XWayland, the portal, dconf...) runs as the
    # desktop's user with the rig's runtime folder: each such process is ended by its id.
    local pid
    for pid in $(rig_processes); do end_process "$pid"; done
    [ -s "$rig/dbus.pid" ] && end_process "$(cat "$rig/dbus.pid")"
    [ -s "$rig/system-dbus.pid" ] && end_process "$(cat "$rig/system-dbus.pid")"
    if [ "$failures" -gt 0 ] && [ -n "${KEEP_RIG:-}" ]; then
        echo "  (desktop kept in $rig)"
    else
        rm -rf "$rig"
    fi
    rig=
}
# The busy loops (--busy): one per processor the rig may run on.
busy_pids=()
start_busy() {
    local cpu
    for cpu in $(seq "$(nproc)"); do
        (while :; do :; done) &
        busy_pids+=($!)
    done
}
stop_busy() {
    local pid
    for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null; done
    busy_pids=()
}
ending() {
    stop_desktop
    stop_busy
}
trap ending EXIT

# ---- the program --------------------------------------------------------------------------

# The simulated gateway, its prices held, on a port of its own; the program's folder (without
# a gateway of its own, so that it never starts one) pointed at it.
start_gateway() {
    "$bin_dir/quotelark-quoteserver" --port 0 --freeze >"$rig/gateway.port" 2>"$rig/gateway.log" &
    gateway_pid=$!
    wait_for 10 test -s "$rig/gateway.port" || { echo "the gateway did not start"; return 1; }
    gateway_port=$(head -n 1 "$rig/gateway.port")
    find "$bin_dir" -maxdepth 1 -type f ! -name quotelark-quoteserver ! -name 'quotelark.dat' \
        ! -name 'quotelark.ini' -exec cp {} "$rig/bin/" \;
}

# The shares, in order: code and country.
shares=(LARK WREN)

program_pid=
start_program() {
    local mode=$1
    printf 'LARK,0,0,0,GB,0\r\nWREN,0,0,0,GB,0\r\n' >"$rig/bin/quotelark.dat"
    printf '[Addresses]\nQuoteServerAddress=http://127.0.0.1:%s\nChartServerAddress=http://127.0.0.1:%s\nUpdateSiteAddress=127.0.0.1:%s\n' \
        "$gateway_port" "$gateway_port" "$gateway_port" >"$rig/bin/quotelark.ini"
    rm -f "$rig/program.rc"
    [ "$(id -u)" -eq 0 ] && chown -R nobody:nogroup "$rig/bin"
    (
        cd "$rig/bin" && as_user env "${x11_environment[@]}" QT_QPA_PLATFORM="$mode" \
            QT_LOGGING_RULES="quotelark.transfer.debug=true;quotelark.tray.debug=true" \
            ./quotelark >"$rig/program.log" 2>&1
        echo $? >"$rig/program.rc"
    ) &
    program_pid=$!
}
program_ended() { test -s "$rig/program.rc"; }

stop_program() {
    [ -n "$program_pid" ] || return 0
    local pid
    for pid in $(rig_processes quotelark); do end_process "$pid"; done
    wait "$program_pid" 2>/dev/null
    program_pid=
}

# The items the program published, as the watcher lists them (each by its connection's name and
# path: ":1.42@/StatusNotifierItem").
registered_items() {
    watcher_property RegisteredStatusNotifierItems | grep -oE ":[0-9]+\.[0-9]+@/StatusNotifierItem" |
        sort -u
}
# The bus names of those items.
item_names() { registered_items | sed 's/@.*//'; }
# The label an item publishes (the XAyatanaLabel property), for each of the program's items.
published_labels() {
    local service
    for service in $(item_names); do
        call "$service" /StatusNotifierItem org.freedesktop.DBus.Properties.Get \
            org.kde.StatusNotifierItem XAyatanaLabel 2>/dev/null |
            sed -n "s/^(<'\(.*\)'>,)$/\1/p"
    done | sort
}

# Whether the program has loaded: no item's published menu has its entries disabled (as they
# are while it is busy, when a choice would be let go). Only to know when to act, as a user who
# waits for the start to end would.
program_idle() {
    local service layout
    for service in $(item_names); do
        layout=$(call "$service" /MenuBar com.canonical.dbusmenu.GetLayout 0 1 "[]") || return 1
        [[ "$layout" != *"'enabled': <false>"* ]] || return 1
    done
}

# The top bar's buttons of the AppIndicator extension: "x<TAB>drawn icons<TAB>texts" a line,
# left to right.
indicators() {
    rig_call TopBar | jq -r '.[] | select(.name | startswith("appindicator-")) | select(.mapped)
        | [.x + (.w / 2 | floor), .y + (.h / 2 | floor), ([.icons[] | select(.)] | length),
           (.texts | join(" "))] | @tsv'
}
# The button whose text starts with a share's code: its middle "x y".
indicator_of() { indicators | awk -F'\t' -v code="$1" 'index($4, code " ") == 1 {print $1, $2}'; }
no_indicators() { [ -z "$(indicators)" ]; }

menu_open() { [ "$(rig_call OpenMenu)" != null ]; }
menu_closed() { [ "$(rig_call OpenMenu)" = null ]; }

# Opens a share's menu with a right click on its button; the entries' "x y text" a line.
open_menu() {
    local place
    place=$(indicator_of "$1")
    [ -n "$place" ] || return 1
    read -r px py <<<"$place"
    # A menu left open closes with a click on the top bar's empty middle.
    menu_open && rig_call Click 400 16 1 >/dev/null && wait_for 5 menu_closed
    rig_call Click "$px" "$py" 3 >/dev/null || return 1
    wait_for 10 menu_open || return 1
    local menu source
    menu=$(rig_call OpenMenu)
    # The menu of the button clicked (not one that was open already, or a neighbour's).
    source=$(echo "$menu" | jq -r .source)
    if [ "${source%% *}" != "$1" ]; then
        note "a right click on $1's icon opened the menu of \"$source\"" >&2
        rig_call Click "$px" "$py" 3 >/dev/null  # closes it
        return 1
    fi
    echo "$menu" | jq -r '.entries[] | select(.sensitive) | "\(.x + (.w / 2 | floor)) \(.y + (.h / 2 | floor)) \(.text)"'
}

# Chooses an entry by its text in a share's menu, with a click.
choose() {
    local code=$1 text=$2 entries entry
    entries=$(open_menu "$code") || { note "no menu opened on $code's icon"; return 1; }
    echo "$entries" >"$rig/menu"
    entry=$(echo "$entries" | awk -v text="$text" '{x=$1; y=$2; $1=""; $2=""; sub(/^  /, "")} $0 == text {print x, y}')
    if [ -z "$entry" ]; then
        note "$code's menu shows no $text: $(echo "$entries" | cut -d' ' -f3- | paste -sd,)"
        return 1
    fi
    read -r ex ey <<<"$entry"
    rig_call Click "$ex" "$ey" 1 >/dev/null || return 1
    # A menu that takes a click closes: one still open did not take it.
    wait_for 5 menu_closed || note "$code's menu stayed open after the click on $text: $(rig_call OpenMenu | head -c 300)"
    # Away to the screen's corner, off the chart window (which would open the viewer).
    rig_call Move $((width - 5)) $((height - 5)) >/dev/null
}

chart_windows() { rig_call Windows | jq -r '.[] | select(.title == "Share Graph") | "\(.xwayland)"'; }
chart_shown() { [ -n "$(chart_windows)" ]; }
# The chart window as the compositor has it: "x y w h on-stage".
chart_frame() {
    rig_call Windows | jq -r '[.[] | select(.title == "Share Graph")][0] // empty
        | "\(.x) \(.y) \(.w) \(.h) \(.onStage)"'
}
# What the screen shows along the chart window's title bar (its second row, left of the close
# glyph): "r g b" at each of three places.
chart_title_colours() {
    local x y w h stage
    read -r x y w h stage <<<"$(chart_frame)"
    [ -n "$x" ] || return 1
    local at
    for at in 20 80 140; do rig_call Colour $((x + at)) $((y + 2)) || return 1; done
}
# On the screen, not merely managed: the window's actor is on the stage, and the screen shows
# the title bar's colour (192, 192, 255) where the title bar lies.
chart_on_screen() {
    local x y w h stage
    read -r x y w h stage <<<"$(chart_frame)"
    [ "$stage" = true ] || return 1
    [ "$(chart_title_colours | awk '$1 >= 190 && $1 <= 194 && $2 >= 190 && $2 <= 194 &&
        $3 >= 253' | wc -l)" = 3 ]
}
# The chart files the program opened since the watch began (its chart folder: chrtgifN.gif for
# the Nth share).
watch_charts() {
    : >"$rig/opened"
    inotifywait -m -e open --format %f "$rig/run/quotelark" >"$rig/opened" 2>"$rig/watch.log" &
    watch_pid=$!
    wait_for 10 grep -q "Watches established" "$rig/watch.log"
}
chart_opened() { grep -qx "chrtgif$1.gif" "$rig/opened"; }

# ---- one start ----------------------------------------------------------------------------

# Whether a share shows in the top bar (a drawn icon and its label: code, price and the day's
# move in per cent, "LARK 1050.68 +0.99%").
share_shown() {
    indicators | awk -F'\t' -v code="$1" \
        '$3 > 0 && $4 ~ "^" code " [0-9][0-9.,]* [+-][0-9]+[.][0-9][0-9]%$"' | grep -q .
}

all_shown() {
    local code
    for code in "${shares[@]}"; do share_shown "$code" || return 1; done
}

# What the top bar shows of the extension's items: "[icon] \"LARK 1050.68\", ..." or "nothing".
describe_bar() {
    local bar
    bar=$(indicators | awk -F'\t' '{printf "%s[%s] \"%s\"", sep, ($3 > 0 ? "icon" : "no icon"), $4; sep=", "}')
    echo "$bar"
}

one_start() {
    local mode=$1 number=$2 t0=$SECONDS problems=() shell_lines
    shell_lines=$(wc -l <"$rig/shell.log")
    start_program "$mode"
    # Shown: both icons drawn with their labels (the first update takes a moment).
    wait_for 30 all_shown || problems+=("not every share shows its icon and label")
    wait_for 20 program_idle
    local bar labels items
    bar=$(describe_bar)
    items=$(registered_items | wc -l)
    labels=$(published_labels | paste -sd'|')
    # Graph on the second share (or on the first, where the second is missing) reaches that
    # share: a chart window shows, with that share's chart file read (the chart folder's reads
    # are watched), and no other share's.
    local graph=1
    share_shown "${shares[1]}" || graph=0
    if share_shown "${shares[$graph]}"; then
        watch_charts
        if choose "${shares[$graph]}" Graph && wait_for 20 chart_shown; then
            wait_for 10 chart_opened "$graph" ||
                problems+=("Graph on ${shares[$graph]}: its chart was not read")
            chart_opened $((1 - graph)) &&
                problems+=("Graph on ${shares[$graph]}: ${shares[$((1 - graph))]}'s chart was read")
            # On the screen: a window the compositor manages but never draws is no chart.
            if ! wait_for 20 chart_on_screen; then
                problems+=("Graph on ${shares[$graph]}: the chart window is not on the screen (as managed: $(chart_frame); the screen along its title bar: $(chart_title_colours | paste -sd,))")
            fi
            # Transient for no window that is never mapped (Qt's default for a tool window
            # without a parent is the client leader, which GNOME Shell calls invalid).
            local description
            description=$(rig_call Windows | jq -r '[.[] | select(.title == "Share Graph")][0].description // empty')
            if [ -n "$description" ] && tail -n +"$((shell_lines + 1))" "$rig/shell.log" |
                grep -q "Invalid WM_TRANSIENT_FOR window .* specified for $description[. ]"; then
                problems+=("the chart window ($description) names an invalid WM_TRANSIENT_FOR")
            fi
            local through
            through=$(chart_windows | head -n 1)
            [ "$mode" = xcb ] && [ "$through" != true ] &&
                problems+=("the chart window is not through XWayland")
            [ "$mode" = wayland ] && [ "$through" != false ] &&
                problems+=("the chart window is not native")
        elif share_shown "${shares[$graph]}"; then
            problems+=("Graph on ${shares[$graph]}: no chart window (the menu: $(paste -sd, "$rig/menu"); the windows: $(rig_call Windows | jq -r '[.[].title] | join(",")'))")
        else
            problems+=("Graph on ${shares[$graph]}: its icon left the top bar before the chart window showed")
        fi
        end_process "$watch_pid"
    fi
    # Still shown a few seconds on (the extension may drop an icon it showed at first), or back
    # within ten seconds (the program registers a dropped icon again).
    local later later_items
    later=$(describe_bar)
    later_items=$(registered_items | wc -l)
    if [ "$later" != "$bar" ]; then
        bar="${bar:-nothing}, later ${later:-nothing}"
        if wait_for 10 all_shown; then
            bar="$bar, then both back"
        else
            problems+=("an icon left the top bar and did not come back within 10 s")
            later=$(describe_bar)
            bar="$bar, 10 s on ${later:-nothing}"
        fi
    fi
    [ "$later_items" = "$items" ] || items="$items then $later_items"
    # Exit from the first share's menu (or the second's) ends the program with 0 and empties
    # the bar.
    local exit=0
    share_shown "${shares[0]}" || exit=1
    local chosen=no
    if share_shown "${shares[$exit]}" && choose "${shares[$exit]}" Exit && chosen=yes &&
        wait_for 20 program_ended; then
        [ "$(cat "$rig/program.rc")" = 0 ] ||
            problems+=("Exit ended the program with $(cat "$rig/program.rc")")
        wait_for 10 no_indicators || problems+=("icons left in the top bar after Exit")
    else
        if [ "$chosen" = no ]; then
            problems+=("Exit could not be chosen (no icon, or no menu): the program was ended from outside")
        else
            problems+=("Exit chosen in ${shares[$exit]}'s menu did not end the program (the menu: $(paste -sd, "$rig/menu"); the windows: $(rig_call Windows | jq -r '[.[].title] | join(",")'))")
        fi
        # Where it stands, when it still runs (its main thread, with gdb where there is one).
        local pid
        pid=$(rig_processes quotelark | head -n 1)
        if [ "$chosen" = yes ] && [ -n "$pid" ] && command -v gdb >/dev/null; then
            timeout 60 gdb -p "$pid" -batch -ex bt 2>/dev/null | grep "^#" | head -n 15 >"$rig/stack"
        fi
    fi
    # Its log up to here (ending it from outside adds lines of its own); a failed start's is kept.
    cp "$rig/program.log" "$rig/program.seen"
    [ ${#problems[@]} -eq 0 ] || cp "$rig/program.log" "$rig/program-$mode-$number.log"
    stop_program
    local status=ok
    if [ ${#problems[@]} -gt 0 ]; then
        status="FAILED: $(printf '%s; ' "${problems[@]}")"
        failures=$((failures + 1))
    fi
    printf '  %s start %2d: %s top bar: %s; the watcher listed %s items; published labels: %s; %d s\n' \
        "$mode" "$number" "${status%; };" "${bar:-nothing}" "$items" "${labels:-none}" \
        $((SECONDS - t0))
    if [ ${#problems[@]} -gt 0 ]; then
        tail -n +"$((shell_lines + 1))" "$rig/shell.log" | grep -i "appindicator\|StatusNotifier" |
            grep -v "@/usr/\|@resource:\|^#" |
            tail -n 5 | sed 's/^/    shell: /'
        grep -v "quotelark.transfer" "$rig/program.seen" | grep -v "^$" | tail -n 5 |
            sed 's/^/    program: /'
        [ -s "$rig/stack" ] && sed 's/^/    program still running at: /' "$rig/stack"
        rm -f "$rig/stack"
    fi
}

# Sourced (to try a case by hand): the functions only.
if [ "${BASH_SOURCE[0]}" != "$0" ]; then trap - EXIT; return 0; fi

for program in quotelark quotelark-quoteserver; do
    if [ ! -x "$bin_dir/$program" ]; then
        echo "FAILED: no $program in $bin_dir (build the targets quotelark, quotelark-quoteserver,"
        echo "quotelark-splash and quotelark_resources)"
        exit 1
    fi
done

if [ "$busy" = yes ]; then
    start_busy
    echo "== every processor busy: ${#busy_pids[@]} busy loops"
fi
for mode in "${modes[@]}"; do
    echo "== $mode: $starts starts"
    t=$SECONDS
    if ! start_desktop; then
        fail "$mode: GNOME Shell did not start"
        stop_desktop
        continue
    fi
    note "GNOME Shell up in $((SECONDS - t)) s"
    if ! start_gateway; then
        fail "$mode: the gateway did not start"
        stop_desktop
        continue
    fi
    for number in $(seq "$starts"); do one_start "$mode" "$number"; done
    # How often the extension lost an item while setting it up, or its menu, over all the starts
    # (an icon it lost is registered again by the program, and counted above only when it did
    # not come back).
    note "$mode: the extension lost an item $(grep -c "While initalizing proxy" "$rig/shell.log") times, an item's menu $(grep -c "Impossible to get basic properties" "$rig/shell.log") times"
    note "$mode: GNOME Shell found an invalid WM_TRANSIENT_FOR $(grep -c "Invalid WM_TRANSIENT_FOR" "$rig/shell.log") times in all"
    stop_desktop
done

echo "the GNOME desktop took $((SECONDS - started)) s"
if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
exit 0
