#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes every path by which outside input reaches Quotelark, with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer:
#     scripts/fuzz.sh [seconds-per-target]        (default 60)
# Builds the targets of fuzz/ in build-fuzz (clang, no Qt), runs every input kept in
# fuzz/regressions/<target>/ once, then fuzzes each target for the given time, two at a time.
# A target starts from its seeds in fuzz/corpus/<target>/ and from what earlier runs found
# (build-fuzz/corpus/<target>/). A crash, leak, time-out or memory blow-up is copied to
# fuzz/regressions/<target>/, shown in the log, and fails the run.
# FUZZ_TARGETS="a b" runs only those targets; FUZZ_JOBS sets how many run at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${FUZZ_JOBS:-2}
build=build-fuzz

scripts/deps.sh
CC=clang CXX=clang++ cmake -S fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
targets=${FUZZ_TARGETS:-$(cat "$build/targets.txt")}

export UBSAN_OPTIONS=print_stacktrace=1
mkdir -p "$build/logs" "$build/results"
rm -f "$build/results/"*

# Shows a saved input in the log, so that a run elsewhere (CI) can be reproduced from it.
show_input() {
    echo "---- $1 ($(stat -c %s "$1") bytes), base64:"
    head -c 4096 "$1" | base64
}

# The kept regression inputs, each run once as a plain input.
failed_regressions=0
for t in $targets; do
    dir=fuzz/regressions/$t
    [ -d "$dir" ] || continue
    mapfile -t inputs < <(find "$dir" -type f | sort)
    [ ${#inputs[@]} -gt 0 ] || continue
    if "$build/bin/$t" -timeout=10 "${inputs[@]}" >"$build/logs/$t.regressions.log" 2>&1; then
        echo "$t: ${#inputs[@]} regression inputs pass"
    else
        echo "$t: a regression input fails:"
        tail -n 40 "$build/logs/$t.regressions.log"
        failed_regressions=$((failed_regressions + 1))
    fi
done

# One target for the given time; its outcome goes to build-fuzz/results/<target>.
fuzz_target() {
    local t=$1
    local work=$build/corpus/$t artifacts=$build/artifacts/$t log=$build/logs/$t.log
    mkdir -p "$work" "$artifacts"
    rm -f "$artifacts"/*
    local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
                -print_final_stats=1 -artifact_prefix="$artifacts/")
    [ -f "fuzz/$t.dict" ] && args+=(-dict="fuzz/$t.dict")
    local seeds=()
    [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
    if "$build/bin/$t" "${args[@]}" "$work" "${seeds[@]}" >"$log" 2>&1; then
        echo "pass $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" || true)" \
            >"$build/results/$t"
        return
    fi
    local kept=()
    for f in "$artifacts"/*; do
        [ -f "$f" ] || continue
        case $(basename "$f") in slow-unit-*) continue ;; esac
        mkdir -p "fuzz/regressions/$t"
        cp "$f" "fuzz/regressions/$t/"
        kept+=("fuzz/regressions/$t/$(basename "$f")")
    done
    {
        echo "fail: kept ${kept[*]:-no input}"
        grep -m1 -E 'ERROR: |fuzz rule broken|runtime error' "$log" || true
    } >"$build/results/$t"
}

echo "== fuzzing each target for $seconds s, $jobs at a time"
running=0
for t in $targets; do
    fuzz_target "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

passed=0
failed=0
for t in $targets; do
    result=$(cat "$build/results/$t" 2>/dev/null || echo "fail: no result")
    echo "$t: $result"
    case $result in
        pass*) passed=$((passed + 1)) ;;
        *)
            failed=$((failed + 1))
            tail -n 60 "$build/logs/$t.log"
            for f in $(sed -n 's/^fail: kept //p' "$build/results/$t"); do
                [ -f "$f" ] && show_input "$f"
            done
            ;;
    esac
done
failed=$((failed + failed_regressions))
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
