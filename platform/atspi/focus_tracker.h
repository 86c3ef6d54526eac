#pragma once

#include "platform/atspi/at_spi.h"

#include <functional>
#include <optional>

class DBusSignalSink;
class QDBusMessage;

// The process whose window gets the keyboard's input, asked only when it
// matters (on X11 the owner of the X focus window, XFocus::processId); an
// empty one where there is no such window to go by (Wayland).
using FocusOwner = std::function<std::optional<long>()>;

// Follows the keyboard focus of the applications on the accessibility bus
// through their focus events, so that the focused element is known without
// searching the active window for it. The events arrive on the main thread,
// between other work and inside the nested waits of AtSpi calls. Main thread
// only.
class FocusTracker final {
public:
  static FocusTracker& shared();

  // Subscribes to the focus events on the current connection to the bus
  // (once per connection; a new connection forgets what the old one told).
  // False without a bus.
  bool watch();
  // The object the focus last went to, and whether it is editable, while it
  // still answers as focused and, where `owner` names a process, belongs to
  // it; none otherwise, and then it is forgotten. A focused element that
  // takes no text (a terminal) stays known.
  struct Focus {
    AtSpi::Object object;
    bool editable = false;
  };
  std::optional<Focus> focused(const FocusOwner& owner);
  // An element found focused by other means (a search), known from now on.
  void remember(const AtSpi::Object& object);
  // What a focus event tells: `object` gained or lost the focus.
  void focusChanged(const AtSpi::Object& object, bool gained);
  // The object known to hold the focus, as last told, unchecked.
  std::optional<AtSpi::Object> known() const;

private:
  FocusTracker();
  void received(const QDBusMessage& message);

  struct Known {
    AtSpi::Object object;
    // The process behind the object's application, once asked.
    std::optional<long> process;
  };
  std::optional<Known> known_;
  std::optional<int> watched_;
  DBusSignalSink* sink_;
};
