#pragma once

class QWidget;

// Shows the window over the others and gives it the keyboard, as a window the
// user just asked for comes up.
void bringForward(QWidget& window);
