#!/usr/bin/python3
"""An application on the accessibility bus (its address the first argument)
that says of its one element that it holds the focus and takes text, whatever
the X focus is: as programs that keep that state in a window which is not
active do. Prints its bus name and the element's path, then serves until it
is ended."""

import sys

from gi.repository import Gio, GLib

PATH = "/org/a11y/atspi/accessible/elsewhere"
INTERFACE = """
<node>
  <interface name="org.a11y.atspi.Accessible">
    <method name="GetState"><arg type="au" direction="out"/></method>
  </interface>
</node>
"""
FOCUSED, EDITABLE = 12, 7


def answer(connection, sender, path, interface, method, args, invocation):
    if method == "GetState":
        invocation.return_value(GLib.Variant("(au)", ([(1 << FOCUSED) | (1 << EDITABLE), 0],)))


def main():
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    bus = Gio.DBusConnection.new_for_address_sync(sys.argv[1], flags, None, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object(PATH, node.interfaces[0], answer, None, None)
    print(bus.get_unique_name(), PATH, flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
