#!/usr/bin/env bash
# Builds Quotelark twice (a normal build, and one with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

run_suite() {
    local dir=$1; shift
    local start=$SECONDS
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    echo "test.sh: building $dir took $((SECONDS - start)) s"
    start=$SECONDS
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600)
    echo "test.sh: the tests of $dir took $((SECONDS - start)) s"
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

echo "== normal build"
run_suite build
echo "== read-only folder tests as nobody"
run_unprivileged_tests build
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    run_suite build-asan -DQUOTELARK_SANITIZE=ON -DQUOTELARK_BENCHMARKS=OFF
