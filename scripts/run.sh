#!/usr/bin/env bash
# Builds Quotelark and runs it against the local quote server.
# The server is started in the background unless something already listens on its port, and is
# stopped again when the program ends. A first run gets a small sample share list.
#   scripts/run.sh          simulated prices
#   scripts/run.sh --live   real prices: the quote server fetches them from public quote sources
set -euo pipefail
cd "$(dirname "$0")/.."

live=false
case "${1-}" in
    "") ;;
    --live) live=true ;;
    *) echo "Usage: scripts/run.sh [--live]" >&2; exit 2 ;;
esac
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

bin=build/bin
port=8642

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
stop_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
}
trap stop_server EXIT

server_args=(--port "$port")
$live && server_args+=(--live)
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "Something already listens on 127.0.0.1:$port; using it as the quote server."
    $live && echo "It may not be in live mode: stop it first for real prices." >&2
else
    "$bin/quotelark-quoteserver" "${server_args[@]}" >/dev/null &
    server_pid=$!
    # Wait (at most five seconds) until the server answers.
    for _ in $(seq 50); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        kill -0 "$server_pid" 2>/dev/null || { echo "The quote server did not start." >&2; exit 1; }
        sleep 0.1
    done
fi

status=0
"$bin/quotelark" || status=$?
exit "$status"
