#pragma once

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

  // GNOME's input sources, KDE Plasma's keyboard settings (by
  // XDG_CURRENT_DESKTOP), else the system's defaults. Main thread only.
  static KeyboardLayout active();

  // GNOME's input sources as (type, id) pairs: the most recently used XKB
  // source that is still a source, else the first XKB source; the id is
  // "layout" or "layout+variant". Nothing when no XKB source is set.
  static std::optional<KeyboardLayout> fromInputSources(const std::vector<std::pair<QString, QString>>& sources,
                                                        const std::vector<std::pair<QString, QString>>& recent,
                                                        const QStringList& options);
  // The [Layout] group of KDE Plasma's kxkbrc, whose first layout is the one
  // a session starts with. Nothing when the file does not choose layouts.
  static std::optional<KeyboardLayout> fromKdeSettings(const QByteArray& kxkbrc);
  // The system's settings as systemd's localed gives them or
  // /etc/default/keyboard holds them: comma lists, whose first entries the
  // compositor starts with.
  static KeyboardLayout fromSystemLists(const QString& model, const QString& layouts, const QString& variants,
                                        const QString& options);
  static std::optional<KeyboardLayout> fromDefaultFile(const QByteArray& file);
};
