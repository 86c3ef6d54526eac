#pragma once

#include <QString>

// What the typing needs of the desktop's accessibility: whether synthetic
// input reaches the focused application at all, and writing text straight
// into the focused element. Main thread only.
class Accessibility {
public:
  virtual ~Accessibility() = default;

  // True in an X11 session whose display has the XTEST extension. On
  // Wayland, where XTest reaches only XWayland clients, true while the
  // desktop portal's remote-desktop session is started.
  virtual bool trusted() = 0;
  // Replaces the selected text of the focused editable element (or inserts
  // at its caret) and leaves the caret after the new text. False when no
  // editable element has the focus or it refuses the change.
  virtual bool replaceSelection(const QString& text) = 0;
  // Whether the focused element is a terminal, which takes the paste
  // shortcut with Shift (Ctrl+V alone is a control character there).
  virtual bool terminalFocused() { return false; }

  // Where the desktop's own dialog grants the right to send input (the
  // portal on Wayland), `ask` opens it unless it is open or the right is
  // held; it returns at once, and the answer shows later in trusted(). False
  // where the right is given in the desktop's settings instead, or where
  // nothing can grant it (see grantable()).
  virtual bool ask() { return false; }
  // Before an input: true when the right is held; where the desktop's own
  // dialog grants it, opens that dialog once until a granted right ends, and
  // waits while the desktop is asking (serving the event loop, at most the
  // time a person needs for the dialog) for its answer.
  virtual bool acquire() { return trusted(); }
  // After a refused input: true when the desktop's own dialog answers it,
  // because the dialog is asking now or the user has just answered it for
  // this very input; opens the dialog where it has not been offered since a
  // granted right ended. False where nothing of the desktop answers the
  // refusal: the right is given in its settings, the dialog was answered
  // before, or there is no dialog.
  virtual bool offer() { return false; }
  // False where nothing on this desktop can grant the right: a Wayland
  // session without the remote-desktop portal, as the last look found.
  virtual bool grantable() { return true; }
  // Takes up a right granted in an earlier run, where the desktop keeps one;
  // called once at launch.
  virtual void resume() {}

  // Chosen by the session type at first use (input_backend.cpp): XTest and
  // the AT-SPI bus on X11, the desktop portal and the AT-SPI bus on Wayland.
  static Accessibility& system();
};
