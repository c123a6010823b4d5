#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program under wine64 as the tests of the Windows build need it, like env(1):
#
#   wine-run.sh [--prefix DIR] [--dll-path DIR]... [--again-if-lost] [VAR=value]... program.exe [argument]...
#
# --prefix     the wine prefix (default: $QUOTELARK_WINEPREFIX, else ~/.cache/quotelark/wine);
#              made on first use and checked, made once more when it came out incomplete
# --dll-path   a folder of DLLs the program loads (Qt's, the compiler's runtime), put on the
#              program's PATH
# --again-if-lost  for test programs, which always print on standard output before they test
#              anything: when one ends in failure having printed nothing there, wine lost it
#              while it started (seen about once in ten runs of the Windows suite: the process
#              ends at once, silent or with wine's "wine client error" line); it is said on
#              standard error and the program is run once more. A failure after the first
#              line is the program's own, and stands.
# VAR=value    set for the program; a value that is an absolute path of this machine is given
#              as the same file seen from Windows (Z:/...)
#
# Wine keeps every QT_* variable of the calling environment from Windows programs and gives
# them WINEQT_* as QT_* instead: QT_* variables (given here or inherited) are passed that way.
# The program's Qt log goes to standard error (QT_FORCE_STDERR_LOGGING=1 unless set).
# Wine's own chatter is off (WINEDEBUG=-all) unless WINEDEBUG is set.
set -euo pipefail

prefix="${QUOTELARK_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/quotelark/wine}"
dll_dirs=()
again_if_lost=0
while [ $# -gt 0 ]; do
    case "$1" in
    --again-if-lost)
        again_if_lost=1
        shift
        ;;
    --prefix)
        prefix=$2
        shift 2
        ;;
    --dll-path)
        dll_dirs+=("$2")
        shift 2
        ;;
    *) break ;;
    esac
done

# An absolute path of this machine as Windows sees it: wine maps / to Z:.
windows_path() {
    case "$1" in
    /*) printf 'Z:%s' "$1" ;;
    *) printf '%s' "$1" ;;
    esac
}

# export_for_windows VAR value
export_for_windows() {
    local name=$1 value
    value="$(windows_path "$2")"
    case "$name" in
    QT_*)
        unset "$name"
        export "WINE$name=$value"
        ;;
    *) export "$name=$value" ;;
    esac
}

# A Windows GUI program's Qt log goes to the debugger (OutputDebugString), which wine prints
# only with WINEDEBUG=+debugstr, mixed with its own lines. Under wine the program's standard
# error is this script's, so the log goes there unless the caller says otherwise.
export QT_FORCE_STDERR_LOGGING="${QT_FORCE_STDERR_LOGGING:-1}"

# What this script inherited: QT_* goes over as WINEQT_*.
while IFS='=' read -r name _; do
    case "$name" in
    QT_*) export_for_windows "$name" "${!name}" ;;
    esac
done < <(env | grep -E '^QT_[A-Za-z0-9_]*=' || true)

while [ $# -gt 0 ]; do
    case "$1" in
    [A-Za-z_]*=*)
        export_for_windows "${1%%=*}" "${1#*=}"
        shift
        ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || {
    echo "wine-run.sh: no program given" >&2
    exit 2
}

export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: their installers would ask on a prefix's first start.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64
# Debian puts wine64 itself out of PATH and /usr/bin/wine picks it for 64-bit programs.
if command -v wine64 >/dev/null; then
    wine=wine64
elif [ -x /usr/lib/wine/wine64 ]; then
    wine=/usr/lib/wine/wine64
else
    wine=wine
fi
# The tests start many short programs: the wine server stays a while between them (a program
# that connects just as the server ends would fail), a minute after the last.
wine_server_linger=60

prefix_works() {
    [ -d "$prefix/drive_c/windows/system32" ] &&
        [ -f "$prefix/system.reg" ] &&
        [ "$("$wine" cmd /c echo ok </dev/null 2>/dev/null 9>&- | tr -d '\r')" = ok ]
}

make_prefix() {
    [ ! -d "$prefix" ] || wineserver -k </dev/null >/dev/null 2>&1 9>&- || true
    rm -rf "$prefix"
    mkdir -p "$prefix"
    wineboot -u </dev/null >/dev/null 2>&1 9>&- || true
    wineserver -w 9>&- || true
}

# One prefix is made at a time (ctest starts tests in parallel); a made prefix is marked. Wine's
# processes live on after the lock is let go: they do not get its descriptor.
mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [ ! -f "$prefix/.quotelark-checked" ]; then
        make_prefix
        if ! prefix_works; then
            echo "wine-run.sh: the wine prefix $prefix came out incomplete; making it again" >&2
            make_prefix
            prefix_works || {
                echo "wine-run.sh: no working wine prefix in $prefix" >&2
                exit 1
            }
        fi
        wineserver -w 9>&- || true
        touch "$prefix/.quotelark-checked"
    fi
) 9>"$prefix.lock"

if [ ${#dll_dirs[@]} -gt 0 ]; then
    winepath=""
    for dir in "${dll_dirs[@]}"; do
        winepath="${winepath:+$winepath;}$(windows_path "$dir")"
    done
    export WINEPATH="$winepath${WINEPATH:+;$WINEPATH}"
fi

# Wine's own background programs (services, device drivers) start with the first program of a
# session and inherit its output: a caller that reads the output to its end (ctest listing the
# tests) would wait for them. So the session is started here, its output going nowhere, and
# the program comes after; the server stays a while after the last program.
server_running() {
    local pid
    for pid in $(pgrep -x wineserver64) $(pgrep -x wineserver); do
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$prefix" && return 0
    done
    return 1
}
(
    flock 9
    if ! server_running; then
        wineserver -p"$wine_server_linger" </dev/null >/dev/null 2>&1 9>&- || true
        "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
    fi
) 9>"$prefix.lock"
[ "$again_if_lost" = 1 ] || exec "$wine" "$@"

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
for attempt in 1 2; do
    status=0
    "$wine" "$@" | tee "$out" || status=${PIPESTATUS[0]}
    [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ "$attempt" = 1 ] || break
    echo "wine-run.sh: $(basename "$1") ended with status $status before it printed anything:" \
        "wine lost it as it started; running it once more" >&2
done
exit "$status"
