#pragma once

#include <QString>

// Bringing one of our windows forward for a user's request that reached us
// from elsewhere (a second start, a click in the panel), as the window
// manager lets it: a request that carries the time of the user's action,
// the launcher's when a launcher gave one, else the server's current time;
// a request with an older time is refused as stealing the focus.
namespace XActivation {

// The time of the user's action that a startup-notification id carries
// ("…_TIME<n>"), 0 when it carries none.
unsigned long timeOf(const QString& startupId);

// Whether the window manager has taken `window` in (it set WM_STATE), shown
// or minimised.
bool managed(unsigned long window);

// Asks the window manager to restore, raise and focus `window` for a user's
// action at `time` (0: now). False without an X server.
bool activate(unsigned long window, unsigned long time);

// Tells the launcher or panel that started `startupId` that it is done, so
// its busy pointer or spinner ends. False without an X server.
bool completeStartup(const QString& startupId);

// Whether a pointer button is held down anywhere on the screen. A popup
// opened then, while the client that got the press still holds the pointer
// (a panel between a click's press and its release), gets no pointer grab
// of its own, and a click elsewhere would not close it.
bool buttonsHeld();

}  // namespace XActivation
