#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A private PulseAudio server with a null sink, for tests that open the click
# sound: it never touches the user's own server, works as root or not, and is
# stopped by its own process id.
#   private-pulse.sh start DIR   starts it; clients use the files in DIR
#   private-pulse.sh stop DIR    stops it and removes DIR
#   private-pulse.sh env DIR     prints the environment clients need
set -euo pipefail
command=${1:?start, stop or env}
dir=${2:?folder}

environment() {
    echo "PULSE_SERVER=unix:$dir/native"
    echo "PULSE_CLIENTCONFIG=$dir/client.conf"
    echo "PULSE_RUNTIME_PATH=$dir/run"
    echo "PULSE_STATE_PATH=$dir/state"
}

case "$command" in
start)
    "$0" stop "$dir" 2>/dev/null || true
    mkdir -p "$dir/run" "$dir/state"
    cat >"$dir/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=pendrel_test
set-default-sink pendrel_test
PA
    printf 'autospawn = no\n' >"$dir/client.conf"
    set -a
    eval "$(environment)"
    set +a
    unset DBUS_SESSION_BUS_ADDRESS
    setsid pulseaudio -n --daemonize=no --system=false --exit-idle-time=-1 --use-pid-file=no \
        --realtime=no --high-priority=no --log-target=stderr -F "$dir/server.pa" \
        </dev/null >"$dir/pulse.log" 2>&1 &
    echo $! >"$dir/pid"
    for _ in $(seq 100); do
        if pactl info >/dev/null 2>&1; then
            exit 0
        fi
        kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "pulseaudio did not start:" >&2
    cat "$dir/pulse.log" >&2
    exit 1
    ;;
stop)
    if [ -f "$dir/pid" ]; then
        pid=$(cat "$dir/pid")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
    ;;
env)
    environment
    ;;
*)
    echo "unknown command $command" >&2
    exit 2
    ;;
esac
