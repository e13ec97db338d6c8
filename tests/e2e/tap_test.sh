#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the tap test program on a display and a sound server of its own, in the folder where
# click.wav lies.
# usage: tap_test.sh <tap_window executable>
set -euo pipefail
tester=$1
. "$(dirname "$0")/session.sh"
start_display
start_sound
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
# Well inside the test's own time-out, so that a hang is shown where it waits.
run_bounded 80 "$tester"
