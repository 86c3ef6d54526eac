#pragma once

#include "platform/input/kwin_layouts.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The keyboard layout the desktop types with: the XKB names (model, layout,
// variant, options) its compositor builds its keymap from. Where the desktop
// holds several layouts, the one in use.
struct KeyboardLayout {
  QString model;
  QString layout;
  QString variant;
  QString options;
  bool operator==(const KeyboardLayout&) const = default;

  // GNOME's input sources, KDE Plasma's keyboard settings with the layout
  // KWin has in use (by XDG_CURRENT_DESKTOP), else the system's defaults.
  // Main thread only.
  static KeyboardLayout active();

  // GNOME's input sources as (type, id) pairs: the most recently used XKB
  // source that is still a source, else the first XKB source; the id is
  // "layout" or "layout+variant". Nothing when no XKB source is set.
  static std::optional<KeyboardLayout> fromInputSources(const std::vector<std::pair<QString, QString>>& sources,
                                                        const std::vector<std::pair<QString, QString>>& recent,
                                                        const QStringList& options);
  // The [Layout] group of KDE Plasma's kxkbrc: the entry of its lists that
  // KWin has in use (the first, which a session starts with, where KWin does
  // not say), its own name where the lists hold another there. Nothing when
  // the file does not choose layouts.
  static std::optional<KeyboardLayout> fromKdeSettings(const QByteArray& kxkbrc,
                                                       const std::optional<KwinLayouts::InUse>& kwin = std::nullopt);
  // The system's settings as systemd's localed gives them or
  // /etc/default/keyboard holds them: comma lists, whose first entries the
  // compositor starts with (or the entries at `index`, its group in use).
  static KeyboardLayout fromSystemLists(const QString& model, const QString& layouts, const QString& variants,
                                        const QString& options, unsigned index = 0);
  static std::optional<KeyboardLayout> fromDefaultFile(const QByteArray& file);
};
