#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints again, whole, what every failed test of the last ctest run in a build folder printed:
#
#   scripts/failed-output.sh BUILD_DIR
#
# ctest --output-on-failure shows a failed test's output where it ends, among hundreds of
# others; a log cut to its end (as CI keeps it) would lose it. The test scripts call this after
# a failed run, so the failures' own words come last.
set -euo pipefail
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || {
    echo "failed-output.sh: no test log in $1" >&2
    exit 0
}
# A test's part of the log runs from its "N/M Testing: NAME" line to the next one; a passed
# (or skipped) test's part says "Test Passed." or gives a pass reason.
awk '
    function flush() {
        if (block != "" && !passed) { printf "%s", block; failures++ }
        block = ""; passed = 0
    }
    /^[0-9]+\/[0-9]+ Testing: / { flush() }
    /^Test Passed\.$/ || /^Test Pass Reason:$/ { passed = 1 }
    { if (block != "" || /^[0-9]+\/[0-9]+ Testing: /) block = block $0 "\n" }
    END {
        flush()
        if (failures) printf "(%d failed test(s), their output above)\n", failures
    }
' "$log"
