#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the built program in a real X window (Xvfb) with a private sound
# server, checks the window's title, saves a screenshot of the window and one
# of every page (e2e-<sheet>.png beside the first), closes the window through
# File > Exit and checks the exit code.
# usage: window_test.sh <pendrel executable> <screenshot.png>
set -euo pipefail
app=$1
shot=$2
. "$(dirname "$0")/session.sh"

start_display

start_sound

unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
(cd "$(dirname "$app")" && exec "$app") 2>"$work/app.log" &
app_pid=$!
pids+=($app_pid)

title="Pendrel for Windows v${PENDREL_VERSION:?the version, set by CMake}"
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n1) ||
    fail "no window titled '$title' mapped: $(cat "$work/app.log")"
[ "$(xdotool getwindowname "$window")" = "$title" ] || fail "title is '$(xdotool getwindowname "$window")'"
# Nothing but the main window may be up: an error box would stand beside it.
others=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -v -x "$window" || true)
for w in $others; do
    name=$(xdotool getwindowname "$w" 2>/dev/null || true)
    [ -z "$name" ] || [ "$name" = "$title" ] || fail "unexpected window '$name'"
done

sleep 0.5
import -window "$window" "$shot" || fail "screenshot failed"
[ -s "$shot" ] || fail "empty screenshot"

# Every page as a user sees it, chosen from the Page menu by keyboard.
shots=$(dirname "$shot")
xdotool windowfocus --sync "$window"
for i in "${!sheets[@]}"; do
    show_page "$window" "$i"
    page_shot="$shots/e2e-${sheets[$i]}.png"
    import -window "$window" "$page_shot" || fail "screenshot of ${sheets[$i]} failed"
    [ -s "$page_shot" ] || fail "empty screenshot of ${sheets[$i]}"
done

exit_by_menu "$window" "$app_pid"
echo "window test passed: title '$title', screenshot $shot"
