#!/usr/bin/env bash
# The layer check passes on the tree and fails, naming the include, on a planted upward include; with
# the form rule it also fails on a form file that includes a higher folder's form header or app/.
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
if out=$("$check" --no-forms "$work" 2>&1); then
    echo "planted upward include passed: $out"
    exit 1
fi
grep -q 'base/up.cpp:1: base includes device' <<<"$out" || { echo "offending include not named: $out"; exit 1; }
if grep -q 'widgets_ui' <<<"$out"; then
    echo "a form file was checked without the form rule: $out"
    exit 1
fi
printf '#include "nowhere/x.h"\n' >"$work/base/up.cpp"
if "$check" --no-forms "$work" >/dev/null 2>&1; then
    echo "an include of a folder that is no layer passed"
    exit 1
fi

# The form rule on a clean tree: logic headers of any folder, form headers of the own or a lower folder,
# and app/ forms including anything.
forms=$(mktemp -d)
trap 'rm -rf "$work" "$forms"' EXIT
mkdir -p "$forms/base" "$forms/device" "$forms/parameters" "$forms/app"
printf '#include "base/frame_ui.h"\n#include "device/dot_form.h"\n#include "parameters/image.h"\n' \
    >"$forms/device/adapter_form.cpp"
printf '#include "device/adapter_form.h"\n' >"$forms/device/adapter_form.h"
printf '#include "parameters/page_ui.h"\n#include "app/state.h"\n#include "emulator/x.h"\n' >"$forms/app/window_form.cpp"
printf '#include "base/a.h"\n' >"$forms/parameters/image.cpp"
out=$("$check" --forms "$forms" 2>&1) || { echo "a clean tree failed the form rule: $out"; exit 1; }

expect_form_failure() {
    local planted="$1" named="$2" out
    printf '%s\n' "$planted" >"$forms/device/planted_ui.cpp"
    if out=$("$check" --forms "$forms" 2>&1); then
        echo "planted form include passed: $planted"
        exit 1
    fi
    grep -qF "$named" <<<"$out" || { echo "offending form include not named: $out"; exit 1; }
    rm "$forms/device/planted_ui.cpp"
}
expect_form_failure '#include "parameters/page_ui.h"' 'device/planted_ui.cpp:1: device form includes parameters'
expect_form_failure '#include "parameters/page_form.h"' 'device/planted_ui.cpp:1: device form includes parameters'
expect_form_failure '#include "app/state.h"' 'device/planted_ui.cpp:1: device form includes app'
expect_form_failure '#include "app/main_window_form.h"' 'device/planted_ui.cpp:1: device form includes app'
expect_form_failure '#include "emulator/x.h"' 'device/planted_ui.cpp:1: device form includes emulator'

# The rule is on by default, and the switch in the environment turns it on or off.
printf '#include "app/state.h"\n' >"$forms/device/planted_ui.cpp"
if "$check" "$forms" >/dev/null 2>&1; then
    echo "the default check let a form include app/"
    exit 1
fi
if KESTRUM_FORM_RULE=on "$check" "$forms" >/dev/null 2>&1; then
    echo "the form rule switched on by the environment let a form include app/"
    exit 1
fi
KESTRUM_FORM_RULE=off "$check" "$forms" >/dev/null 2>&1 || { echo "the form rule switched off still failed"; exit 1; }
echo "check-layers catches upward includes"
