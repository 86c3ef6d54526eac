#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// GNOME's own settings (GSettings, read through GIO, which is opened on first
// use). Main thread only.
namespace GnomeSettings {

// org.gnome.desktop.input-sources: the sources as (type, id) pairs, the most
// recently used first, and the XKB options. Empty where the schema is not
// installed or GIO is missing.
struct InputSources {
  std::vector<std::pair<QString, QString>> sources;
  std::vector<std::pair<QString, QString>> recent;
  QStringList options;
};
InputSources inputSources();

}  // namespace GnomeSettings
