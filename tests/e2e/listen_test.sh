#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the listening test program on a private sound server of its own (a null sink, whose monitor is
# the default): PulseAudio, or with "pipewire" PipeWire with wireplumber and pipewire-pulse, as a Debian
# desktop has it. Run in the folder where click.wav lies.
# usage: listen_test.sh <listen_window executable> [pipewire]
set -euo pipefail
tester=$1
. "$(dirname "$0")/session.sh"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
if [ "${2:-}" = pipewire ]; then
    export LISTEN_STACK=pipewire
    start_pipewire
else
    start_sound
fi
# Well inside the test's own time-out, so that a hang is shown where it waits.
run_bounded 100 "$tester"
