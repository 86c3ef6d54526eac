#!/usr/bin/python3
# A VTE terminal in a window of its own, as terminal programs (GNOME Terminal,
# Xfce Terminal, Tilix) host it, with their paste shortcut Ctrl+Shift+V (the
# widget itself sends every key to its shell). For the typing tests: its shell
# reads one line typed into the terminal and writes it to the file named by
# the first argument. Prints "ready" once the terminal has the keyboard focus.
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
gi.require_version("Vte", "2.91")
from gi.repository import GLib, Gdk, Gtk, Vte  # noqa: E402

out = sys.argv[1]
terminal = Vte.Terminal()
window = Gtk.Window(title="terminal")
window.add(terminal)
window.set_default_size(500, 300)
window.connect("destroy", Gtk.main_quit)
terminal.connect("child-exited", lambda *_: Gtk.main_quit())
terminal.spawn_async(Vte.PtyFlags.DEFAULT, None,
                     ["/bin/sh", "-c", 'IFS= read -r line; printf "%s" "$line" > "$0"', out],
                     None, GLib.SpawnFlags.DEFAULT, None, None, -1, None, None, None)


def key(_, event):
    shortcut = Gdk.ModifierType.CONTROL_MASK | Gdk.ModifierType.SHIFT_MASK
    if event.state & shortcut == shortcut and Gdk.keyval_to_lower(event.keyval) == Gdk.KEY_v:
        terminal.paste_clipboard()
        return True
    return False


terminal.connect("key-press-event", key)
window.show_all()


def focus():
    # No window manager on the test display: take the input focus ourselves.
    window.get_window().focus(Gdk.CURRENT_TIME)
    terminal.grab_focus()
    if window.is_active() and terminal.has_focus():
        print("ready", flush=True)
        return False
    return True


GLib.timeout_add(100, focus)
Gtk.main()
