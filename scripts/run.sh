#!/usr/bin/env bash
# Builds Quotelark and runs it with real prices: the local quote gateway fetches them from public
# quote sources. The gateway is started in the background unless something already listens on
# its port, and is stopped again when the program ends. A first run gets a small sample share
# list.
#   scripts/run.sh              real prices
#   scripts/run.sh --simulate   simulated prices, for trying the program out without a network
# It builds only what it runs (the program, the gateway, the splash window and the pictures);
# scripts/test.sh builds the tests and benchmarks too.
#
# Two environment variables, for tests and for trying out another build:
#   QUOTELARK_PORT=N                the gateway's port (default 8642); the program's quotelark.ini
#                                   must then name the same port in its [Addresses]
#   QUOTELARK_PROGRAM_FOLDER=DIR    run the programs already built in DIR (a program folder such as
#                                   build/bin) and build and install nothing
set -euo pipefail
folder=""
[ -z "${QUOTELARK_PROGRAM_FOLDER-}" ] || folder=$(realpath -- "$QUOTELARK_PROGRAM_FOLDER")
cd "$(dirname "$0")/.."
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
if [ -n "$folder" ]; then
    bin=$folder
    [ -x "$bin/quotelark" ] || { echo "No program in $bin (QUOTELARK_PROGRAM_FOLDER)." >&2; exit 1; }
else
    scripts/deps.sh
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j"$(nproc)" --target \
        quotelark quotelark-quoteserver quotelark-splash quotelark_resources
    bin=build/bin
fi

data="$bin/quotelark.dat"
if [ ! -e "$data" ] && $live; then
    # Four real shares, refreshed every five minutes; the London price is in pence.
    printf '%s\r\n' \
        "AAPL,,,5,US,0" \
        "VOD,,,5,GB,0" \
        "7203,,,5,JP,0" \
        "SAP,,,5,DE,0" >"$data"
    echo "Created a sample share list in $data"
elif [ ! -e "$data" ]; then
    # Four shares refreshed every minute or two, so the icons change quickly: a plain one, one
    # with a buy alert, one with a sell alert, and one that moves both ways.
    printf '%s\r\n' \
        "LARK,,,1,GB,0" \
        "WREN,2000,,2,US,0" \
        "KITE,,1,1,GB,0" \
        "ROBN,,,2,DE,0" >"$data"
    echo "Created a sample share list in $data"
fi

server_pid=""
check_pid=""
program_pid=""
stop_server() {
    [ -z "$check_pid" ] || kill "$check_pid" 2>/dev/null || true
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
}
trap stop_server EXIT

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

server_args=(--port "$port")
$live && server_args+=(--live)
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "Something already listens on 127.0.0.1:$port; using it as the quote server."
    # The gateway's home page names live mode; the simulation's does not.
    case "$(page_of /)" in
        *"live mode"*) $live || echo "It serves live prices, not simulated ones: stop it first." >&2 ;;
        *) ! $live || echo "It may not serve live prices: stop it first for real prices." >&2 ;;
    esac
else
    "$bin/quotelark-quoteserver" "${server_args[@]}" >/dev/null </dev/null &
    server_pid=$!
    # Wait (at most five seconds) until the server answers.
    for _ in $(seq 50); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        kill -0 "$server_pid" 2>/dev/null || { echo "The quote server did not start." >&2; exit 1; }
        sleep 0.1
    done
fi
if $live; then
    # Said once, within ten seconds, while the program starts.
    (
        if sources_unreachable; then
            echo "The live quote sources cannot be reached (is there no network?): the icons" \
                 "will show errors. For simulated prices, run scripts/run.sh --simulate."
        fi
    ) &
    check_pid=$!
fi

# The program runs in the background so that a signal to this script (kill, the end of the
# session) reaches it too; the script waits for its end and then stops the server.
"$bin/quotelark" &
program_pid=$!
trap 'kill -TERM "$program_pid" 2>/dev/null || true' TERM INT HUP
status=0
wait "$program_pid" || status=$?
# A signal ends the wait early: the program's own end follows.
while kill -0 "$program_pid" 2>/dev/null; do
    status=0
    wait "$program_pid" || status=$?
done
exit "$status"
