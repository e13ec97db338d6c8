#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A stand-in for the desktop's real-time broker on a private bus: it records each
# MakeThreadRealtime request as "tid priority" in the given file, and grants it,
# or refuses it with --refuse.
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

XML = """<node><interface name="org.freedesktop.RealtimeKit1">
<method name="MakeThreadRealtime"><arg type="t" direction="in"/><arg type="u" direction="in"/></method>
</interface></node>"""
log, refuse = sys.argv[1], "--refuse" in sys.argv


def call(connection, sender, path, interface, method, args, invocation):
    tid, priority = args.unpack()
    with open(log, "a") as f:
        f.write(f"{tid} {priority}\n")
    if refuse:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied", "not allowed")
    else:
        invocation.return_value(None)


def acquired(connection, name):
    connection.register_object("/org/freedesktop/RealtimeKit1", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0],
                               call, None, None)
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.RealtimeKit1", Gio.BusNameOwnerFlags.NONE,
                 None, acquired, lambda *a: sys.exit(1))
GLib.MainLoop().run()
