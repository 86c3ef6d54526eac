#pragma once

#include <functional>
#include <optional>

struct _XDisplay;

// Walks of the X window tree over windows of other programs, which may be
// gone by the time they are asked about.
namespace XWindowTree {

// Runs fn with errors on the connection ignored: Xlib's own handler would
// end the process over a window that has just gone. Requests made before
// are settled first, so their errors are not swallowed.
void ignoringErrors(_XDisplay* display, const std::function<void()>& fn);

// The parent of `window`; 0 (None) under the root or when the window is
// gone. Call it inside ignoringErrors.
unsigned long parentOf(_XDisplay* display, unsigned long window);

// The first 32-bit value of the property `name` of `window` where the
// property has the type `type`; none where it lacks it. Call it inside
// ignoringErrors where the window may be another program's.
std::optional<unsigned long> firstValue(_XDisplay* display, unsigned long window, unsigned long name,
                                        unsigned long type);

// Whether another client has taken the X window `window` in: a tray icon's
// window bypasses the window manager, so only a tray gives it a parent
// other than the root.
bool embedded(unsigned long window);

}  // namespace XWindowTree
