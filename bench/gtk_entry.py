#!/usr/bin/python3
# A GTK entry holding the keyboard focus in a window of its own, for the
# typing benchmark: the last field of a form with as many labelled fields
# before it as the first argument says (none by default), as an application's
# window has many elements around the focused one. Prints "ready" once the
# entry has the focus. Each line "clear" on its input empties the entry and
# prints "cleared N", N being the number of characters the entry held.
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gdk, Gtk  # noqa: E402

fields = int(sys.argv[1]) if len(sys.argv) > 1 else 0
entry = Gtk.Entry()
grid = Gtk.Grid()
# The grid shows its children to the accessibility bus last attached first:
# the focused entry comes after all the others there.
grid.attach(entry, 1, fields, 1, 1)
for row in range(fields):
    grid.attach(Gtk.Label(label="Feld %d" % row), 0, row, 1, 1)
    grid.attach(Gtk.Entry(text="Wert %d" % row), 1, row, 1, 1)
window = Gtk.Window(title="entry")
window.add(grid)
window.connect("destroy", Gtk.main_quit)
window.show_all()


def focus():
    # No window manager on the test display: take the input focus ourselves.
    window.get_window().focus(Gdk.CURRENT_TIME)
    entry.grab_focus()
    if window.is_active() and entry.has_focus():
        print("ready", flush=True)
        return False
    return True


def command(_, condition):
    line = sys.stdin.readline() if condition & GLib.IO_IN else ""
    if not line:
        Gtk.main_quit()
        return False
    if line.strip() == "clear":
        held = len(entry.get_text())
        entry.set_text("")
        print("cleared %d" % held, flush=True)
    return True


GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, command)
GLib.timeout_add(100, focus)
Gtk.main()
