#pragma once

#include <QString>

class Mouse;

// The phone as a touch pad: relative moves and the mouse buttons. Main thread only.
namespace Pointer {

// Moves the pointer by (dx, dy) for "move"; presses the left button for
// "down", releases it for "up", presses the right one for "right" and
// releases it for any other word. The distances are in pixels of the whole
// screen, y growing downwards; the fractions of small moves add up rather
// than being lost.
void apply(double dx, double dy, const QString& act);
void apply(double dx, double dy, const QString& act, Mouse& mouse);

}  // namespace Pointer
