#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The general clipboard of the session. On X11 the owner serves its contents
// from its event loop, so whoever writes it must keep the main event loop
// running while others read. Main thread only.
class Clipboard {
public:
  // What the clipboard held, with every format that could be read in time.
  struct Contents {
    std::vector<std::pair<QString, QByteArray>> formats;
    std::optional<QImage> image;
    bool empty() const { return formats.empty() && !image; }
  };

  virtual ~Clipboard() = default;

  // Reads the current contents, giving up on further formats once the time
  // or size budget is spent, so an owner that does not answer cannot hold
  // the caller for long.
  virtual Contents save() = 0;
  // Puts saved contents back (an empty saving clears the clipboard).
  virtual bool restore(const Contents& contents) = 0;
  // Replaces the contents with one plain string; false when the clipboard
  // refuses it.
  virtual bool setText(const QString& text) = 0;
  // Whether the program with the keyboard focus can paste what we put on the
  // clipboard without having the focus ourselves: on X11 and through
  // XWayland on GNOME it can; not from a native Wayland client, nor through
  // XWayland on KDE Plasma.
  virtual bool ownableWithoutFocus() { return true; }

  // QClipboard's clipboard of the running application.
  static Clipboard& system();
};
