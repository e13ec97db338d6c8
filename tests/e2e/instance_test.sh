#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One Pendrel in a session: on a private session bus under Xvfb, a first pendrel and a second one
# started with --new-window each open a window; the second's stands on top. A third plain start must
# then end with status 0 within a few seconds, open no window, and leave the first one raised above
# the second and given the focus. Both windows then close through File > Exit with status 0. (Without
# a session bus every start opens its window as before: the window test runs so.)
# usage: instance_test.sh <pendrel executable>
set -euo pipefail
app=$(realpath "$1")
. "$(dirname "$0")/session.sh"

start_display
start_sound

dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
[ -s "$work/bus" ] || fail "no session bus: $(cat "$work/bus.log")"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
unset WAYLAND_DISPLAY

title="Pendrel for Windows v${PENDREL_VERSION:?the version, set by CMake}"
# start_pendrel LOG [ARGS...]: starts pendrel in the background and sets `started` to its pid
start_pendrel() {
    local log=$1
    shift
    (cd "$(dirname "$app")" && exec "$app" "$@") 2>"$work/$log" &
    started=$!
    pids+=($started)
}
# window_of PID: the program's window with the main window's title, once it is mapped
window_of() {
    local w name
    for _ in $(seq 300); do
        for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null || true); do
            name=$(xdotool getwindowname "$w" 2>/dev/null || true)
            [ "$name" = "$title" ] && { echo "$w"; return 0; }
        done
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# on_top FIRST SECOND: whether FIRST stands above SECOND (xwininfo lists the top-most child first)
on_top() {
    local order
    order=$(xwininfo -root -children | grep -o -i -E "^ *0x[0-9a-f]+" | tr -d ' ')
    local first second
    first=$(grep -n -i -x "$(printf '0x%x' "$1")" <<<"$order" | cut -d: -f1)
    second=$(grep -n -i -x "$(printf '0x%x' "$2")" <<<"$order" | cut -d: -f1)
    [ -n "$first" ] && [ -n "$second" ] && [ "$first" -lt "$second" ]
}

start_pendrel first.log
first=$started
first_window=$(window_of "$first") || fail "the first pendrel mapped no window: $(cat "$work/first.log")"

start_pendrel second.log --new-window
second=$started
second_window=$(window_of "$second") ||
    fail "pendrel --new-window opened no window of its own: $(cat "$work/second.log")"
[ "$second_window" != "$first_window" ] || fail "--new-window showed the first window"
on_top "$second_window" "$first_window" || fail "the second window does not stand above the first: $(xwininfo -root -children); first $first_window second $second_window"

# The third start raises the first window and ends.
set +e
(cd "$(dirname "$app")" && timeout 10 "$app") >"$work/third.out" 2>"$work/third.log"
status=$?
set -e
[ "$status" -eq 0 ] || fail "a second start ended with status $status: $(cat "$work/third.log")"
sleep 0.5
on_top "$first_window" "$second_window" ||
    fail "the first window was not raised above the second: $(xwininfo -root -children)"
focus=$(xdotool getwindowfocus)
[ "$focus" = "$first_window" ] || fail "the focus is on window $focus, not on the first window $first_window"
windows=$(xdotool search --onlyvisible --name "^${title}\$" | wc -l)
[ "$windows" -eq 2 ] || fail "$windows windows are up, not the two started before"
kill -0 "$first" 2>/dev/null || fail "the first pendrel ended"
kill -0 "$second" 2>/dev/null || fail "the second pendrel ended"

cp "$work/second.log" "$work/app.log"
exit_by_menu "$second_window" "$second"
cp "$work/first.log" "$work/app.log"
exit_by_menu "$first_window" "$first"
echo "instance test passed: a second start raised the first window and ended; --new-window opened a second"
