#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Quotelark and runs it with real prices: the local quote gateway, which the program starts
# itself, fetches them from public quote sources.
#   scripts/run.sh              real prices. The share list and the settings are the user's own,
#                               in ~/.local/share/quotelark/ (an installed program's as well),
#                               where deleting build/ leaves them; a first run gets a sample list
#                               of four real shares.
#   scripts/run.sh --simulate   simulated prices, for trying the program out without a network.
#                               Its made-up share list and its settings lie in build/simulate/ and
#                               never become the real list.
# The program runs from a program folder of the script's own, build/live/ or build/simulate/,
# with the build's programs linked into it: that folder decides where the program keeps its
# data. The program starts the gateway (the simulation for --simulate) unless something already
# listens on its port, starts it again in the same mode when it is found gone, and ends it when
# it ends.
# It builds only what it runs (the program, the gateway, the splash window and the pictures),
# with its output in build/run.log; scripts/test.sh builds the tests and benchmarks too.
#
# Two environment variables, for tests and for trying out another build:
#   QUOTELARK_PORT=N                the gateway's port (default 8642). The simulation's settings
#                                   name it at every start; for real prices it is written into a
#                                   new quotelark.ini when the user has none (a quotelark.ini of
#                                   the user's own keeps its addresses)
#   QUOTELARK_PROGRAM_FOLDER=DIR    run the programs already built in DIR (a program folder such as
#                                   build/bin) and build and install nothing; the script's program
#                                   folders are made beside DIR
set -euo pipefail
folder=""
[ -z "${QUOTELARK_PROGRAM_FOLDER-}" ] || folder=$(realpath -- "$QUOTELARK_PROGRAM_FOLDER")
cd "$(dirname "$0")/.."
port_asked=${QUOTELARK_PORT-}
port=${QUOTELARK_PORT:-8642}
if ! [[ "$port" =~ ^[1-9][0-9]{0,4}$ ]] || [ "$port" -gt 65535 ]; then
    echo "QUOTELARK_PORT wants a port number (1 to 65535), not '$port'." >&2
    exit 2
fi

live=true
case "${1-}" in
    "" | --live) ;;
    --simulate) live=false ;;
    *) echo "Usage: scripts/run.sh [--simulate]" >&2; exit 2 ;;
esac
$live || echo "Simulated prices: made up by the local quote server, not real ones."

# ---- the build: one line while it runs; its output goes to the log, whose end shows on failure
build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        cmake --build build -j"$(nproc)" --target \
            quotelark quotelark-quoteserver quotelark-splash quotelark_resources
}
if [ -n "$folder" ]; then
    bin=$folder
    [ -x "$bin/quotelark" ] || { echo "No program in $bin (QUOTELARK_PROGRAM_FOLDER)." >&2; exit 1; }
else
    scripts/deps.sh run
    mkdir -p build
    log=build/run.log
    tty=false
    [ -t 1 ] && tty=true
    if $tty; then
        printf 'Building the program (the log: %s)' "$log"
    else
        echo "Building the program (the log: $log)..."
    fi
    # On a terminal the line shows the build's progress.
    if ! build 2>&1 | while IFS= read -r line; do
        printf '%s\n' "$line" >&4
        if $tty && [[ "$line" =~ ^\[\ *([0-9]+)%\] ]]; then
            printf '\rBuilding the program: %s%% (the log: %s)' "${BASH_REMATCH[1]}" "$log"
        fi
    done 4>"$log"; then
        ! $tty || echo
        echo "The build failed. The end of $log:" >&2
        tail -n 25 "$log" >&2
        exit 1
    fi
    ! $tty || printf '\rBuilt the program (the log: %s).\033[K\n' "$log"
    bin=build/bin
fi
if ! $live && [ -e "$bin/quotelark.installed" ]; then
    echo "$bin is an installed program, which never runs the simulation." >&2
    exit 1
fi

# ---- the program folder of this run, and the folder of its share list and settings
runs=$(dirname -- "$bin")
# The build's programs and pictures, linked into a folder of the run's own (copied where a link
# cannot be made), without the build folder's own share list and settings.
make_program_folder() {
    local to=$1 file name
    mkdir -p "$to"
    for file in "$bin"/*; do
        name=${file##*/}
        [ -f "$file" ] || continue
        case "$name" in quotelark.dat | quotelark.ini | quotelark.installed) continue ;; esac
        ln -f -- "$file" "$to/$name" 2>/dev/null || cp -f -- "$file" "$to/$name"
    done
}
# Four real shares, refreshed every five minutes; the London price is in pence.
live_sample() { printf '%s\r\n' "AAPL,,,5,US,0" "VOD,,,5,GB,0" "7203,,,5,JP,0" "SAP,,,5,DE,0"; }
# Four shares refreshed every minute or two, so the icons change quickly: a plain one, one with a
# buy alert, one with a sell alert, and one that moves both ways.
simulated_sample() {
    printf '%s\r\n' "LARK,,,1,GB,0" "WREN,2000,,2,US,0" "KITE,,1,1,GB,0" "ROBN,,,2,DE,0"
}
addresses() {
    printf '%s\n' "[Addresses]" "QuoteServerAddress=http://127.0.0.1:$port" \
        "ChartServerAddress=http://127.0.0.1:$port" "UpdateSiteAddress=127.0.0.1:$port"
}
# The quote address a settings file names ([Addresses] QuoteServerAddress, names in any case);
# nothing when it names none.
quote_address_in() {
    awk '{ sub(/\r$/, "") }
        /^[ \t]*\[/ { section = tolower($0); gsub(/[ \t]/, "", section); next }
        section == "[addresses]" && tolower($0) ~ /^[ \t]*quoteserveraddress[ \t]*=/ {
            sub(/^[^=]*=[ \t]*/, ""); sub(/[ \t]+$/, ""); gsub(/^"|"$/, ""); print; exit
        }' "$1"
}
# The port of the gateway that the program starts for a quote address (plain http on 127.0.0.1
# or localhost); nothing for any other address.
local_port_of() {
    local address=${1,,}
    [[ "$address" =~ ^http://(127\.0\.0\.1|localhost)(:([0-9]{0,5}))?([/?#].*)?$ ]] || return 0
    echo "${BASH_REMATCH[3]:-80}"
}

if $live; then
    program="$runs/live"
    make_program_folder "$program"
    # The mark of an installed program: its folder is never the place of the user's data, so the
    # program keeps its share list and settings in the user's data folder.
    : >"$program/quotelark.installed"
    data_home=${XDG_DATA_HOME-}
    [[ "$data_home" == /* ]] || data_home="$HOME/.local/share"
    data="$data_home/quotelark"
    mkdir -p "$data"
    # Earlier, this script kept the real list beside the build's program: it is copied over once,
    # unless the user already has one. The simulation's made-up list is left behind.
    if [ -f "$bin/quotelark.dat" ] && [ ! -e "$data/quotelark.dat" ] &&
        ! cmp -s "$bin/quotelark.dat" <(simulated_sample); then
        cp -p -- "$bin/quotelark.dat" "$data/quotelark.dat"
        [ ! -f "$bin/quotelark.ini" ] || [ -e "$data/quotelark.ini" ] ||
            cp -p -- "$bin/quotelark.ini" "$data/quotelark.ini"
        echo "Copied the share list $bin/quotelark.dat to $data/, which this script uses now."
    fi
    ini="$data/quotelark.ini"
    if [ ! -e "$ini" ]; then
        if [ -n "$port_asked" ]; then
            addresses >"$ini"
            echo "Wrote $ini: the program asks the gateway on 127.0.0.1:$port."
        fi
    else
        # The user's own settings stay as they are, and their quote address is the one used.
        address=$(quote_address_in "$ini")
        named=$(local_port_of "${address:-http://127.0.0.1:8642}")
        if [ -n "$port_asked" ] && [ "$named" != "$port" ]; then
            echo "QUOTELARK_PORT is not used: the program takes its quote address from $ini" \
                "(${address:-none given there, so http://127.0.0.1:8642})." >&2
        fi
        port=$named
    fi
else
    program="$runs/simulate"
    make_program_folder "$program"
    data=$program
    {
        echo "; Written by scripts/run.sh --simulate at every start."
        addresses
        printf '%s\n' "[Gateway]" "Mode=simulate"
    } >"$data/quotelark.ini"
fi
if [ ! -e "$data/quotelark.dat" ]; then
    if $live; then live_sample; else simulated_sample; fi >"$data/quotelark.dat"
    echo "Created a sample share list in $data/quotelark.dat"
fi

# ---- what listens on the port
check_pid=""
program_pid=""
trap '[ -z "$check_pid" ] || kill "$check_pid" 2>/dev/null || true' EXIT

listens() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

# A page of the server on the port (path given), within nine seconds; empty when none came. The
# gateway answers only requests that name it with its port in the Host header.
page_of() {
    timeout 9 bash -c '
        exec 3<>"/dev/tcp/127.0.0.1/$1" || exit 1
        printf "GET %s HTTP/1.0\r\nHost: 127.0.0.1:%s\r\n\r\n" "$2" "$1" >&3
        cat <&3' _ "$port" "$1" 2>/dev/null || true
}

# Whether the sources could not be reached at all: one quote page from the gateway says so.
sources_unreachable() {
    case "$(page_of "/investor/quotes/quotes.asp?Symbol=US%3AAAPL")" in
        *"No price now: no network"*) return 0 ;;
        *) return 1 ;;
    esac
}

already=false
if [ -n "$port" ] && listens; then
    already=true
    echo "Something already listens on 127.0.0.1:$port; using it as the quote server."
    # The gateway's home page names live mode; the simulation's does not.
    case "$(page_of /)" in
        *"live mode"*) $live || echo "It serves live prices, not simulated ones: stop it first." >&2 ;;
        *) ! $live || echo "It may not serve live prices: stop it first for real prices." >&2 ;;
    esac
fi
if $live && [ -n "$port" ]; then
    # Said once, within ten seconds, while the program starts: the program starts its gateway
    # before anything else (thirty seconds are for a loaded machine).
    (
        for _ in $(seq 300); do
            listens && break
            sleep 0.1
        done
        if listens && sources_unreachable; then
            echo "The live quote sources cannot be reached (is there no network?): the icons" \
                 "will show errors. For simulated prices, run scripts/run.sh --simulate."
        fi
    ) &
    check_pid=$!
fi

# The program runs in the background so that a signal to this script (kill, the end of the
# session) reaches it too; the script waits for its end.
"$program/quotelark" &
program_pid=$!
trap 'kill -TERM "$program_pid" 2>/dev/null || true' TERM INT HUP
status=0
wait "$program_pid" || status=$?
# A signal ends the wait early: the program's own end follows.
while kill -0 "$program_pid" 2>/dev/null; do
    status=0
    wait "$program_pid" || status=$?
done
# The program's gateway ends when the program has ended; the script waits for that (at most ten
# seconds), so that the next start finds the port free.
if ! $already && [ -n "$port" ]; then
    for _ in $(seq 100); do
        listens || break
        sleep 0.1
    done
fi
exit "$status"
