#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows installer Quotelark-VERSION-setup.exe from a complete program folder, with
# makensis (Debian's nsis package).
#   packaging/windows/make-installer.sh PROGRAM_FOLDER OUTPUT_FOLDER [VERSION]
#   packaging/windows/make-installer.sh BUILD_FOLDER     (BUILD_FOLDER/bin into BUILD_FOLDER)
# VERSION defaults to the CMake project's version. Every file of the program folder is
# installed except a user's data (quotelark.dat, quotelark.ini) and files the installer writes
# itself; the uninstaller removes exactly the files installed, by name. Prints the installer's
# path on its last line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

if [ $# -eq 1 ] && [ -f "$1/bin/quotelark.exe" ]; then
    set -- "$1/bin" "$1"
fi
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "Usage: $0 PROGRAM_FOLDER OUTPUT_FOLDER [VERSION]" >&2
    echo "       $0 BUILD_FOLDER" >&2
    exit 2
fi
folder=$(realpath -- "$1")
mkdir -p -- "$2"
out=$(realpath -- "$2")
version=${3-}
if [ -z "$version" ]; then
    # project(Quotelark ... VERSION x.y ...), over one or more lines.
    version=$(sed -n '/^project(Quotelark/,/)/{s/.*VERSION[[:space:]]\+\([0-9][0-9.]*\).*/\1/p}' \
        "$source_dir/CMakeLists.txt" | head -n 1)
fi
if ! [[ "$version" =~ ^[0-9]+\.[0-9]+$ ]]; then
    echo "The version wants the form major.minor (as in CMakeLists.txt), not '$version'." >&2
    exit 2
fi
command -v makensis >/dev/null || { echo "makensis is missing: apt-get install nsis" >&2; exit 1; }
for needed in quotelark.exe quotelark-quoteserver.exe quotelark.ico; do
    [ -f "$folder/$needed" ] || { echo "No $needed in $folder: not a program folder." >&2; exit 1; }
done

lists=$(mktemp -d)
trap 'rm -rf -- "$lists"' EXIT

# Installed names: "$" is written "$$" in NSIS strings. Windows names hold no double quotes.
nsis_text() { printf '%s' "${1//\$/\$\$}"; }
windows_path() { local p=${1//\//\\}; nsis_text "$p"; }

# What a user or the installer itself puts there is not part of the program.
skip_file() {
    case "$1" in
        quotelark.dat | quotelark.ini | quotelark.installed | Uninstall.exe) return 0 ;;
        *.log | *.lock) return 0 ;;
    esac
    return 1
}

files=()
while IFS= read -r -d '' path; do
    rel=${path#./}
    skip_file "$rel" && continue
    case "$rel" in *'"'* | *$'\n'* | *'${'*)
        echo "Cannot install a file named '$rel'." >&2; exit 1 ;;
    esac
    files+=("$rel")
done < <(cd "$folder" && find . -type f -print0 | LC_ALL=C sort -z)
if find "$folder" -mindepth 1 ! -type f ! -type d | grep -q .; then
    echo "The program folder holds links or other non-files; only regular files are installed." >&2
    exit 1
fi

{
    last_dir=""
    for rel in "${files[@]}"; do
        dir=$(dirname -- "$rel")
        if [ "$dir" != "$last_dir" ]; then
            if [ "$dir" = . ]; then
                echo 'SetOutPath "$INSTDIR"'
            else
                echo "SetOutPath \"\$INSTDIR\\$(windows_path "$dir")\""
            fi
            last_dir=$dir
        fi
        # The source is read at build time, where "$" is plain text.
        echo "File \"$folder/$rel\""
    done
} >"$lists/files.nsh"

{
    for rel in "${files[@]}"; do
        echo "Delete \"\$INSTDIR\\$(windows_path "$rel")\""
    done
    # Folders deepest first, each only when empty.
    for rel in "${files[@]}"; do
        dir=$(dirname -- "$rel")
        while [ "$dir" != . ]; do
            echo "$dir"
            dir=$(dirname -- "$dir")
        done
    done | LC_ALL=C sort -u | awk -F/ '{ print NF "\t" $0 }' | sort -rn -k1,1 | cut -f2- |
        while IFS= read -r dir; do
            echo "RMDir \"\$INSTDIR\\$(windows_path "$dir")\""
        done
} >"$lists/unfiles.nsh"

installer="$out/Quotelark-$version-setup.exe"
makensis -V2 -NOCD \
    "-DVERSION=$version" \
    "-DPROGRAM_FOLDER=$folder" \
    "-DLISTS=$lists" \
    "-DOUTFILE=$installer" \
    "-DLICENSE_FILE=$source_dir/LICENSE" \
    "$here/quotelark.nsi"
echo "${#files[@]} files in $installer"
