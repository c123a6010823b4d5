#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's commands, read out of its command blocks as a reader copies them: every script
# they name is there and runnable, and CI runs the README's test command as it is written. (The
# commands that run the program are run as written by e2e_run_script_test.)
set -u
top=${1:?usage: check-readme-commands.sh SOURCE_DIR}
readme=$top/README.md
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# A command block's lines are indented by four blanks; what follows a '#' is a remark.
mapfile -t commands < <(grep -E '^    [^ ]' "$readme" | sed -e 's/^    //' -e 's/ *#.*$//' -e '/^$/d')
[ ${#commands[@]} -gt 0 ] || fail "the README has no commands"
for command in "${commands[@]}"; do
    for word in $command; do
        case $word in
            scripts/*)
                [ -x "$top/$word" ] || fail "'$command': $word is not a runnable script"
                ;;
        esac
    done
done

# The test command: the README's one line that runs scripts/test.sh, which .ci/run must run as is.
test_command=$(printf '%s\n' "${commands[@]}" | grep -E '^scripts/test\.sh( |$)' | head -n 1)
[ -n "$test_command" ] || fail "the README gives no test command"
if [ -n "$test_command" ] && ! grep -qxF "$test_command" "$top/.ci/run"; then
    fail "CI does not run the README's test command '$test_command'"
fi

if [ $failed -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; fi
exit $failed
