#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Quotelark twice (a normal build, and one with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both.
#   scripts/test.sh                      both builds, every test (as CI runs it)
#   scripts/test.sh --build normal       one build: normal (build/) or asan (build-asan/);
#                                        --normal and --asan say the same
#   scripts/test.sh -R REGEX             only the tests whose names match (ctest -R)
#   scripts/test.sh --help               this text
# The options go together: scripts/test.sh --build asan -R GatewayKeeper.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '3,10s/^# \{0,1\}//p' "$0"; }
builds=(normal asan)
filter=()
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) usage; exit 0 ;;
        --build)
            [ $# -ge 2 ] || { usage >&2; exit 2; }
            case "$2" in
                normal | asan) builds=("$2") ;;
                *) echo "test.sh: --build wants normal or asan, not '$2'" >&2; exit 2 ;;
            esac
            shift 2 ;;
        --normal | --asan) builds=("${1#--}"); shift ;;
        -R)
            [ $# -ge 2 ] || { usage >&2; exit 2; }
            filter=(-R "$2"); shift 2 ;;
        *) echo "test.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
    esac
done

scripts/deps.sh run test desktops
jobs=$(nproc)

run_suite() {
    local dir=$1; shift
    local start=$SECONDS
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    echo "test.sh: building $dir took $((SECONDS - start)) s"
    start=$SECONDS
    # Without a filter, no test at all is a failure: the build left them out.
    local none=error
    [ ${#filter[@]} -eq 0 ] || none=ignore
    local status=0
    (cd "$dir" && ctest --output-on-failure --no-tests="$none" -j"$jobs" --timeout 600 "${filter[@]}") ||
        status=$?
    echo "test.sh: the tests of $dir took $((SECONDS - start)) s"
    if [ "$status" -ne 0 ]; then
        echo "test.sh: what the failed tests of $dir printed:"
        scripts/failed-output.sh "$dir"
        return "$status"
    fi
}

# ---- read-only folder tests as an unprivileged user ------------------------------------------
# Root writes into read-only folders, so two tests skip when the suite runs as root (as in CI).
# There they run once more as nobody, from a copy of their program in a folder nobody can reach,
# and must pass rather than skip.
run_unprivileged_tests() {
    local build=$1
    [ "$(id -u)" -eq 0 ] || return 0
    local dir out status=0
    dir=$(mktemp -d)
    chmod 755 "$dir"
    install -m 755 "$build/tests/platform_files_tests" "$dir/"
    install -d -m 1777 "$dir/tmp"
    install -d -m 700 -o nobody -g nogroup "$dir/home"
    out=$(cd "$dir" && env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen TMPDIR="$dir/tmp" \
        HOME="$dir/home" setpriv --reuid=nobody --regid=nogroup --clear-groups \
        "$dir/platform_files_tests" --gtest_filter='QtFileSystemTest.FailedReplaceInAReadOnlyFolderLeavesTheOldFile:QtPathsTest.ProgramFolderThatCannotBeWrittenSendsTheDataToTheUsersFolder' 2>&1) ||
        status=$?
    echo "$out" | grep -E '^\[ *(OK|FAILED|SKIPPED|PASSED) ' || true
    if [ "$status" -ne 0 ] || echo "$out" | grep -q 'SKIPPED' || ! echo "$out" | grep -q 'PASSED.*2 tests'; then
        echo "$out"
        echo "the read-only folder tests did not pass as nobody"
        status=1
    fi
    rm -rf "$dir"
    return "$status"
}
# ---- end of read-only folder tests -----------------------------------------------------------

readonly_tests='QtFileSystemTest\.FailedReplaceInAReadOnlyFolderLeavesTheOldFile|QtPathsTest\.ProgramFolderThatCannotBeWrittenSendsTheDataToTheUsersFolder'
for which in "${builds[@]}"; do
    case "$which" in
        normal)
            echo "== normal build"
            run_suite build
            # They are two of the normal build's tests: a filter runs them when it would.
            if [ ${#filter[@]} -eq 0 ] ||
                [[ "$(cd build && ctest -N "${filter[@]}")" =~ $readonly_tests ]]; then
                echo "== read-only folder tests as nobody"
                run_unprivileged_tests build
            fi
            ;;
        asan)
            echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
            ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
                LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
                run_suite build-asan -DQUOTELARK_SANITIZE=ON -DQUOTELARK_BENCHMARKS=OFF
            ;;
    esac
done
