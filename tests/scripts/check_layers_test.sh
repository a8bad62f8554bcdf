#!/usr/bin/env bash
# The layer check passes on the tree and fails, naming the include, on a planted upward include.
set -euo pipefail
top="$1"
check="$top/scripts/check-layers"
"$check" "$top/src" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/base" "$work/device" "$work/app"
printf '#include "base/a.h"\n' >"$work/device/ok.cpp"
printf '#include "device/ok.h"\n' >"$work/base/up.cpp"
printf '#include "app/top.h"\n' >"$work/device/widgets_ui.cpp"
if out=$("$check" "$work" 2>&1); then
    echo "planted upward include passed: $out"
    exit 1
fi
grep -q 'base/up.cpp:1: base includes device' <<<"$out" || { echo "offending include not named: $out"; exit 1; }
if grep -q 'widgets_ui' <<<"$out"; then
    echo "a form file was checked: $out"
    exit 1
fi
printf '#include "nowhere/x.h"\n' >"$work/base/up.cpp"
if "$check" "$work" >/dev/null 2>&1; then
    echo "an include of a folder that is no layer passed"
    exit 1
fi
echo "check-layers catches upward includes"
