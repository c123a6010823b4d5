#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer under wine, on wine's desktop, in a fresh wine prefix:
#   tests/windows/run-installer-test.sh INSTALLER PROGRAM_FOLDER [WORK_FOLDER]
# INSTALLER is Quotelark-VERSION-setup.exe, PROGRAM_FOLDER the folder it was made from.
#  1. /S installs for the current user: every file of the program folder in
#     %LOCALAPPDATA%\Programs\Quotelark, a Start menu entry, the Apps & features entry under
#     HKCU, no start at sign-in. The installed program runs against the simulated quote gateway:
#     its two icons show prices; Exit ends it with 0.
#     While it runs, a second install and its uninstaller end with 2 and change nothing.
#  2. /S uninstalls it: the installed files, the entry and the shortcut are gone; the user's
#     share list in the data folder and a list beside the program stay.
#  3. /S /AllUsers /AUTOSTART installs for all users (Program Files, HKLM, the machine's Run
#     key), and its uninstaller removes all of it.
# Prints "N passed, N failed" last; exits 0 only when nothing failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=wine-desktop.sh
source "$here/wine-desktop.sh"

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "Usage: $0 INSTALLER PROGRAM_FOLDER [WORK_FOLDER]" >&2
    exit 2
fi
installer=$(realpath -- "$1")
folder=$(realpath -- "$2")
work=${3:-$(mktemp -d /tmp/quotelark-installer-test.XXXXXX)}
mkdir -p -- "$work"
work=$(realpath -- "$work")
version=$(basename -- "$installer" | sed -n 's/^Quotelark-\(.*\)-setup\.exe$/\1/p')
[ -n "$version" ] || { echo "Not an installer's name: $installer" >&2; exit 2; }
trap desktop_stop EXIT
desktop_start "$work" || { echo "0 passed, 1 failed"; exit 1; }
echo "Work folder: $work (DISPLAY=$DISPLAY)"

user=$(win cmd /c echo %USERNAME% 2>/dev/null | tr -d '\r')
home="$WINEPREFIX/drive_c/users/$user"
per_user="$home/AppData/Local/Programs/Quotelark"
all_users="$WINEPREFIX/drive_c/Program Files/Quotelark"
data="$home/AppData/Roaming/quotelark"
start_menu="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quotelark.lnk"
all_start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quotelark.lnk"
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Quotelark'
run_key='Software\Microsoft\Windows\CurrentVersion\Run'

# The files the installer must put there: the program folder's own, less a user's data.
program_files() {
    (cd "$folder" && find . -type f ! -name quotelark.dat ! -name quotelark.ini \
        ! -name '*.log' ! -name '*.lock' | sed 's|^\./||' | LC_ALL=C sort)
}
all_installed() {
    local target=$1 missing=0 rel
    while IFS= read -r rel; do
        cmp -s -- "$folder/$rel" "$target/$rel" || { echo "  not installed: $rel" >&2; missing=1; }
    done < <(program_files)
    for rel in Uninstall.exe quotelark.installed; do
        [ -f "$target/$rel" ] || { echo "  not installed: $rel" >&2; missing=1; }
    done
    return "$missing"
}
none_left() {
    local target=$1 left=0 rel
    while IFS= read -r rel; do
        [ ! -e "$target/$rel" ] || { echo "  left behind: $rel" >&2; left=1; }
    done < <(program_files; echo Uninstall.exe; echo quotelark.installed)
    return "$left"
}

# "name type data" of a value, from wine's reg query.
reg_value() { win_query reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n'; }
reg_key_exists() { win_query reg query "$1" >/dev/null 2>&1; }
key_absent() { ! reg_key_exists "$1"; }
reg_is() {  # KEY NAME TYPE DATA
    local got
    got=$(reg_value "$1" "$2")
    [ "$got" = "    $2    $3    $4" ] && return 0
    # reg prints the value on one line: name, type and data, separated by four blanks.
    [ "$(sed 's/^ *//' <<<"$got")" = "$2    $3    $4" ] && return 0
    echo "  $1 $2: '$got', wanted $3 '$4'" >&2
    return 1
}
windows_path() { win winepath -w "$1" 2>/dev/null | tr -d '\r'; }

uninstall_entry_sound() {  # ROOT FOLDER MODE
    local key="$1\\$uninstall_key" place ok=0
    place=$(windows_path "$2")
    reg_is "$key" DisplayName REG_SZ Quotelark || ok=1
    reg_is "$key" DisplayVersion REG_SZ "$version" || ok=1
    reg_is "$key" Publisher REG_SZ "The Quotelark developers" || ok=1
    reg_is "$key" InstallLocation REG_SZ "$place" || ok=1
    reg_is "$key" DisplayIcon REG_SZ "$place\\quotelark.ico" || ok=1
    reg_is "$key" UninstallString REG_SZ "\"$place\\Uninstall.exe\" /$3" || ok=1
    reg_is "$key" QuietUninstallString REG_SZ "\"$place\\Uninstall.exe\" /$3 /S" || ok=1
    reg_is "$key" NoModify REG_DWORD 0x1 || ok=1
    reg_is "$key" NoRepair REG_DWORD 0x1 || ok=1
    # The size in KiB: at least the program folder's.
    local size expected
    size=$(reg_value "$key" EstimatedSize | awk '{print $3}')
    expected=$(du -sk --apparent-size "$folder" | cut -f1)
    [[ "$size" =~ ^0x[0-9a-f]+$ ]] && [ $((size)) -ge $((expected * 9 / 10)) ] ||
        { echo "  EstimatedSize '$size', the folder holds ${expected} KiB" >&2; ok=1; }
    return "$ok"
}

# The uninstaller copies itself away and returns at once: done when its entry and its file are
# gone (or, for a failed one, never). The command is '"path" arguments', as Windows runs it.
run_quiet_uninstall() {  # ROOT
    local command path rest
    command=$(reg_value "$1\\$uninstall_key" QuietUninstallString | sed 's/^ *QuietUninstallString *REG_SZ *//')
    path=$(sed -n 's/^"\([^"]*\)".*/\1/p' <<<"$command")
    rest=$(sed -n 's/^"[^"]*" *//p' <<<"$command")
    [ -n "$path" ] || { echo "  no QuietUninstallString: '$command'" >&2; return 1; }
    echo "  running: $command"
    # shellcheck disable=SC2086 # the arguments are words: /CurrentUser /S
    win "$path" $rest >>"$work/wine.log" 2>&1
}
uninstalled() { ! reg_key_exists "$1\\$uninstall_key" && [ ! -e "$2/Uninstall.exe" ]; }

# --- 1. per user ---------------------------------------------------------------------------
win "$installer" /S >>"$work/wine.log" 2>&1
check "the silent installer ends with 0" ended_with 0 $?
check "every program file is installed in %LOCALAPPDATA%\\Programs\\Quotelark" all_installed "$per_user"
check "the Apps & features entry is the user's, complete" uninstall_entry_sound HKCU "$per_user" CurrentUser
check "no entry for the machine" key_absent "HKLM\\$uninstall_key"
check "the Start menu entry is there" test -f "$start_menu"
check "no start at sign-in unless chosen" test -z "$(reg_value "HKCU\\$run_key" Quotelark)"

# The installed program, its data in the user's folder (the marker beside it says so), against
# the simulated gateway on a port of its own.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p -- "$data"
printf '%s\r\n' "LARK,,,999,GB,0" "WREN,,,999,US,0" >"$data/quotelark.dat"
printf '%s\r\n' "[Addresses]" "QuoteServerAddress=http://127.0.0.1:$port" \
    "ChartServerAddress=http://127.0.0.1:$port" "UpdateSiteAddress=http://127.0.0.1:$port" \
    >"$data/quotelark.ini"
cp -- "$data/quotelark.dat" "$work/share-list.before"
# The gateway ends when its input closes.
rm -f -- "$work/gateway-input" && mkfifo -- "$work/gateway-input"
win "$per_user/quotelark-quoteserver.exe" --port "$port" --end-with-stdin \
    <"$work/gateway-input" >"$work/gateway.log" 2>&1 &
gateway_pid=$!
exec 7>"$work/gateway-input"
listens() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
check "the installed simulated gateway listens" wait_until 60 listens
win "$per_user/quotelark.exe" >"$work/program.log" 2>&1 &
program_pid=$!
priced() { [ "$(probe tray | grep -cE $'\t''[0-9]+\.[0-9]+ - \((LARK|WREN)\) - Updated [0-9]{1,2}:[0-9]{2}$')" -eq 2 ]; }
check "the installed program's two icons show prices" wait_until 120 priced
probe tray | sed 's/^/  tray: /'
screenshot "$work/installed-tray.png"
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

# While it runs, neither a second install nor the uninstaller touches its files: a silent run
# ends with 2. (The uninstaller runs in place with _?=, so that its exit code is its own.)
win "$installer" /S >>"$work/wine.log" 2>&1
check "a silent install over the running program ends with 2" ended_with 2 $?
win "$per_user/Uninstall.exe" /CurrentUser /S "_?=$(windows_path "$per_user")" >>"$work/wine.log" 2>&1
check "a silent uninstall of the running program ends with 2" ended_with 2 $?
check "... and leaves every file" all_installed "$per_user"
check "... and the entry" reg_key_exists "HKCU\\$uninstall_key"
check "the program still runs" kill -0 "$program_pid"
if ! program_ended; then
    # Exit, the last of the menu's five items, from the first icon's menu.
    place=$(probe tray | head -n 1 | cut -f1)
    if [ -n "$place" ]; then
        read -r x y <<<"$(centre_of "$place")"
        xdotool mousemove "$x" "$y" click 3
        wait_until 30 menu_open && pick 5 5
    fi
fi
if wait_until 60 program_ended; then
    wait "$program_pid"
    check "Exit ends the installed program with 0" ended_with 0 $?
else
    check "Exit ends the installed program" false
    win taskkill /F /IM quotelark.exe >>"$work/wine.log" 2>&1
fi
exec 7>&-
no_gateway() { ! process_runs quotelark-quoteserver.exe; }
if ! wait_until 30 no_gateway; then
    echo "  the gateway did not end with its input; ending it"
    win taskkill /F /IM quotelark-quoteserver.exe >>"$work/wine.log" 2>&1
fi
wait "$gateway_pid" 2>/dev/null

# A share list beside the program (a user who copied a portable folder there) stays too.
printf '%s\r\n' "KEPT,,,5,GB,0" >"$per_user/quotelark.dat"
printf '%s\r\n' "[Addresses]" >"$per_user/quotelark.ini"

# --- 2. its uninstaller --------------------------------------------------------------------
run_quiet_uninstall HKCU
check "the quiet uninstaller removes its entry and itself" wait_until 120 uninstalled HKCU "$per_user"
check "every installed file is gone" none_left "$per_user"
check "the Start menu entry is gone" test ! -e "$start_menu"
check "the share list beside the program stays" test -f "$per_user/quotelark.dat"
check "the settings beside the program stay" test -f "$per_user/quotelark.ini"
check "the share list in the user's data folder stays" test -f "$data/quotelark.dat"

# --- 3. for all users, started at sign-in --------------------------------------------------
win "$installer" /S /AllUsers /AUTOSTART >>"$work/wine.log" 2>&1
check "the silent all-users installer ends with 0" ended_with 0 $?
check "every program file is installed in Program Files\\Quotelark" all_installed "$all_users"
check "the Apps & features entry is the machine's, complete" uninstall_entry_sound HKLM "$all_users" AllUsers
check "the Start menu entry is everybody's" test -f "$all_start_menu"
check "it starts at sign-in" reg_is "HKLM\\$run_key" Quotelark REG_SZ "\"$(windows_path "$all_users")\\quotelark.exe\""
run_quiet_uninstall HKLM
check "the all-users uninstaller removes its entry and itself" wait_until 120 uninstalled HKLM "$all_users"
check "every file installed for all users is gone, and the folder" test ! -e "$all_users"
check "the start at sign-in is gone" test -z "$(reg_value "HKLM\\$run_key" Quotelark)"
check "everybody's Start menu entry is gone" test ! -e "$all_start_menu"

summary
