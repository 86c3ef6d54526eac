/*
 * Asks the X server who owns a selection. For the clipboard it also sends the owner a real request
 * from a temporary window and waits a bounded time for the reply.
 */
#include "platform/x11/selection.h"

#include "platform/x11/display.h"

#include <chrono>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace {

bool waitForNotify(Display* display, Window window, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  XEvent event;
  while (true) {
    // The queue comes first: an event Xlib has already read no longer makes the socket readable,
    // so poll would miss it.
    if (XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Other events can end the poll early; after 200 of 500 ms the next one waits at most 300.
    pollfd wait{ConnectionNumber(display), POLLIN, 0};
    poll(&wait, 1, static_cast<int>(left.count()));
    // Moves what has arrived into Xlib's queue, where the next pass looks.
    XEventsQueued(display, QueuedAfterReading);
  }
}

}  // namespace

bool XSelection::ownerAnswers(int milliseconds) {
  bool answers = false;
  XDisplay::with([&](Display* display) {
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    if (XGetSelectionOwner(display, clipboard) == None) {
      answers = true;
      return;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display, clipboard, XInternAtom(display, "TARGETS", False),
                      XInternAtom(display, "ZANTOVEL_PROBE", False), window, CurrentTime);
    // Without the flush the request could sit in Xlib's buffer while we wait for its answer.
    XFlush(display);
    // A refusal arrives as SelectionNotify too and counts, since it shows that the owner responds.
    answers = waitForNotify(display, window, milliseconds);
    XDestroyWindow(display, window);
    XSync(display, True);  // drops whatever still arrives for the probe window
  });
  return answers;
}

bool XSelection::trayOwned() {
  bool owned = false;
  XDisplay::with([&](Display* display) {
    // Our connection, and so its screen, lasts for the run: one name to ask for.
    static const Atom tray =
        XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display))).c_str(), False);
    owned = XGetSelectionOwner(display, tray) != None;
  });
  return owned;
}
