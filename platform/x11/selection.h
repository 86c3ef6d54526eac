#pragma once

// Quick looks at the owners of X selections, on our own connection: the
// clipboard's, so that an owner that does not answer is noticed before the
// toolkit waits seconds for it, and the system tray's.
namespace XSelection {

// True when the clipboard has no owner or its owner answers a request for
// its formats within `milliseconds`; false without an X server.
bool ownerAnswers(int milliseconds);
// Whether an XEmbed system tray owns the tray selection of our screen;
// false without an X server.
bool trayOwned();

}  // namespace XSelection
