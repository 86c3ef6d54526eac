#!/usr/bin/python3
# A GTK entry in a Wayland window of its own, the target of typing on the real
# Wayland desktop. Prints one line per key event the window receives: "press
# NAME" or "release NAME", and for a press the modifiers held ("press NAME
# +control"). Each line "text" on its input prints "text " and the entry's text
# as JSON.
import json
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gdk, Gtk  # noqa: E402

entry = Gtk.Entry()
window = Gtk.Window(title="target")
window.add(entry)
window.set_default_size(400, 80)
window.connect("destroy", Gtk.main_quit)
modifiers = [(Gdk.ModifierType.CONTROL_MASK, "control"), (Gdk.ModifierType.SHIFT_MASK, "shift"),
             (Gdk.ModifierType.MOD1_MASK, "alt"), (Gdk.ModifierType.SUPER_MASK, "super")]


def key(_, event, kind):
    name = Gdk.keyval_name(event.keyval)
    held = "".join(" +" + word for mask, word in modifiers if event.state & mask)
    print("%s %s%s" % (kind, name, held if kind == "press" else ""), flush=True)
    # Tab would take the focus away from the entry.
    return name in ("Tab", "ISO_Left_Tab")


def command(_, condition):
    line = sys.stdin.readline() if condition & GLib.IO_IN else ""
    if not line:
        Gtk.main_quit()
        return False
    if line.strip() == "text":
        print("text " + json.dumps(entry.get_text()), flush=True)
    return True


window.connect("key-press-event", key, "press")
window.connect("key-release-event", key, "release")
window.show_all()
entry.grab_focus()
GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, command)
Gtk.main()
