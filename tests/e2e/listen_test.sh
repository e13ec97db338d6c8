#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the listening test program on a private sound server of its own (a null sink, whose monitor is
# the default), in the folder where click.wav lies.
# usage: listen_test.sh <listen_window executable>
set -euo pipefail
tester=$1
. "$(dirname "$0")/session.sh"
start_sound
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
# Well inside the test's own time-out, so that a hang is shown where it waits.
run_bounded 100 "$tester"
