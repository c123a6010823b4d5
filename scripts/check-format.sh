#!/usr/bin/env bash
# Fails when a C++ source differs from the project's .clang-format; with --fix, rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.cc' '*.hpp')
[ ${#files[@]} -gt 0 ] || exit 0
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Format drift: run scripts/check-format.sh --fix" >&2
    exit 1
fi
echo "Format: ${#files[@]} files match .clang-format"
