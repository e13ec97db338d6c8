#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the built program in a real X window (Xvfb) on a private session bus
# with its own accessibility bus (at-spi2-core), changes the tempo through the
# accessibility bus as a screen reader user would, and reads the application's
# tree with python3-pyatspi: every described input and result of every page must
# be there with its name and the text it shows, and the results must announce
# the change.
# usage: a11y_test.sh <pendrel executable> <a11y_expectations executable> [--present-only]
#   --present-only  checks only the controls the window has; a control of the
#                   description that no page builds yet is then reported, not failed
set -euo pipefail
app=$(realpath "$1")
expectations=$(realpath "$2")
shift 2
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/session.sh"
tempo=97

start_display

start_sound

# What the pages show at the tempo, from a window built the same way offscreen.
(cd "$(dirname "$app")" && QT_QPA_PLATFORM=offscreen "$expectations" "$tempo") >"$work/expected.json" ||
    fail "no expectations"

unset WAYLAND_DISPLAY
export APP="$app" WORK="$work" CHECK="$here/a11y_check.py" TEMPO="$tempo"
export CHECK_ARGS="$*"
# A private session bus; the accessibility bus and its registry come up on it.
dbus-run-session -- bash -c '
    set -euo pipefail
    /usr/libexec/at-spi-bus-launcher --launch-immediately 2>"$WORK/bus.log" &
    bus=$!
    for _ in $(seq 50); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
            >/dev/null 2>&1 && break
        sleep 0.1
    done
    (cd "$(dirname "$APP")" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$APP") 2>"$WORK/app.log" &
    pendrel=$!
    status=0
    timeout 60 /usr/bin/python3 "$CHECK" "$WORK/expected.json" "$TEMPO" $CHECK_ARGS || status=$?
    kill $pendrel $bus 2>/dev/null || true
    wait 2>/dev/null || true
    exit $status
' 2> >(grep -v "Failed to set fd limit" >&2) || fail "accessibility check failed (program log: $(tail -n 5 "$work/app.log"))"
echo "accessibility test passed"
