#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command inside a network namespace of its own whose only interface is loopback, with multicast
# routed to it. A Link session enabled there reaches no other machine: every test that enables Link
# runs through here.
set -eu
if [ "${1:-}" != "--inside" ]; then
    exec unshare --net --map-root-user "$0" --inside "$@"
fi
shift
ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo
# Nothing but loopback may be here.
others=$(ip -o link show | awk -F': ' '{print $2}' | grep -v '^lo$' || true)
if [ -n "$others" ]; then
    echo "in-private-network: refusing to run with interfaces other than loopback: $others" >&2
    exit 1
fi
exec "$@"
