#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source differs from the project's .clang-format, or a source file lacks its
# licence line; with --fix, rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.cc' '*.hpp')
[ ${#files[@]} -gt 0 ] || exit 0
# Every source file names its licence at its top (after a #! line): C++, C, CMake, shell,
# Python, JavaScript and NSIS; with --fix a missing line is added.
licence='SPDX-License-Identifier: GPL-3.0-or-later'
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c' '*.h.in' '*.js' '*.sh' '*.py' '*.cmake' \
    '*CMakeLists.txt' '*.nsi' '.ci/run')
unlicensed=()
for f in "${sources[@]}"; do
    head -n 2 "$f" | grep -qF "$licence" || unlicensed+=("$f")
done
if [ "${1:-}" = "--fix" ]; then
    for f in "${unlicensed[@]}"; do
        case "$f" in
        *.cpp | *.h | *.c | *.h.in | *.js) tag="// $licence" ;;
        *.nsi) tag="; $licence" ;;
        *) tag="# $licence" ;;
        esac
        if head -n 1 "$f" | grep -q '^#!'; then
            sed -i "1a $tag" "$f"
        else
            sed -i "1i $tag" "$f"
        fi
    done
    clang-format -i "${files[@]}"
    exit 0
fi
if [ ${#unlicensed[@]} -gt 0 ]; then
    echo "No licence line ($licence) at the top of:" >&2
    printf '  %s\n' "${unlicensed[@]}" >&2
    echo "Run scripts/check-format.sh --fix" >&2
    exit 1
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Format drift: run scripts/check-format.sh --fix" >&2
    exit 1
fi
echo "Format: ${#files[@]} files match .clang-format; ${#sources[@]} sources carry the licence line"
