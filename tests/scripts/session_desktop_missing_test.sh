#!/usr/bin/env bash
# A real-session test program whose desktop cannot start: outside CI it skips itself with the reason and
# passes; with CI set it fails with the reason, so that CI never goes green without having run it. Once
# with the tools missing from the PATH, once with an X server that refuses to start.
set -u
test_program=$1
tools=$(mktemp -d)
trap 'rm -rf "$tools"' EXIT
failures=0

check() { # name, expected exit ("zero" or "nonzero"), expected text, CI value ("" = unset), PATH
    local name=$1 expected=$2 text=$3 ci=$4 path=$5 output status
    if [ -n "$ci" ]; then
        output=$(CI=$ci PATH=$path "$test_program" 2>&1)
    else
        output=$(env -u CI PATH="$path" "$test_program" 2>&1)
    fi
    status=$?
    if { [ "$expected" = zero ] && [ $status -ne 0 ]; } || { [ "$expected" = nonzero ] && [ $status -eq 0 ]; }; then
        echo "FAIL: $name: exit status $status, expected $expected"
        echo "$output"
        failures=$((failures + 1))
    elif ! grep -qF -- "$text" <<<"$output"; then
        echo "FAIL: $name: the output lacks \"$text\""
        echo "$output"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

# No Xvfb, openbox or xdotool on the PATH.
check "missing, outside CI" zero "SKIP" "" "$tools"
check "missing, outside CI, reason" zero "Xvfb is not installed" "" "$tools"
check "missing, in CI" nonzero "did not start: Xvfb is not installed" 1 "$tools"

# Stand-ins that are installed but end at once: the X server refuses to start.
for tool in Xvfb openbox xdotool; do
    printf '#!/bin/sh\nexit 1\n' >"$tools/$tool"
    chmod +x "$tools/$tool"
done
check "refused, outside CI" zero "SKIP" "" "$tools"
check "refused, in CI" nonzero "did not start: Xvfb did not start" 1 "$tools"

[ $failures -eq 0 ]
