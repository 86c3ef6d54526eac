#pragma once

// Pauses the main thread's work for a while and keeps serving its events
// meanwhile (the clipboard we own, answers about our own windows, repaints).
// Tasks posted with Main::async still wait until the running one ends.
namespace Pause {

void serve(int milliseconds);

}  // namespace Pause
