#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The click's loop asks the desktop's real-time broker for real-time scheduling where it cannot take
# it itself. On a private bus standing in for the system bus: a broker that grants the request is
# asked for the asking thread at priority 5; one that refuses, or no broker at all, gives a quick no.
# usage: realtime_broker_test.sh <realtime_probe executable>
set -euo pipefail
probe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
export PROBE="$probe" BROKER="$here/fake_rtkit.py" WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
dbus-run-session -- bash -c '
    set -euo pipefail
    fail() { echo "FAIL: $*" >&2; exit 1; }
    export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
    ask() { timeout 10 "$PROBE"; }

    out=$(ask)
    [[ $out =~ granted=0 ]] || fail "no broker on the bus, yet: $out"

    for mode in grant refuse; do
        : >"$WORK/$mode.log"
        /usr/bin/python3 "$BROKER" "$WORK/$mode.log" $([ $mode = refuse ] && echo --refuse) >"$WORK/$mode.out" &
        broker=$!
        for _ in $(seq 100); do grep -q ready "$WORK/$mode.out" && break; sleep 0.1; done
        grep -q ready "$WORK/$mode.out" || fail "the stand-in broker did not start"
        out=$(ask)
        kill $broker; wait $broker 2>/dev/null || true
        tid=$(sed -n "s/.*tid=\([0-9]*\).*/\1/p" <<<"$out")
        [ "$(cat "$WORK/$mode.log")" = "$tid 5" ] || fail "$mode: asked for \"$(cat "$WORK/$mode.log")\", thread $tid"
        want=$([ $mode = grant ] && echo 1 || echo 0)
        [[ $out =~ granted=$want ]] || fail "$mode: $out"
    done
    echo "broker asked for thread $tid at priority 5; granted, refused and absent broker all answered"
'
