/*
 * Builds the full path of each file the program rewrites whole, the login entry included, and has
 * the remains of killed writes beside it removed.
 */
#include "app/leftovers.h"

#include "platform/core/files.h"
#include "platform/desktop/login_item.h"

QStringList Leftovers::stateFiles() {
  QStringList paths;
  for (const StateFileName& file : stateFileNames())
    paths << Files::appSupport() + QLatin1Char('/') + QLatin1String(file.folder) + QLatin1Char('/') +
                 QLatin1String(file.name);
  paths << LoginItem::entryPath();
  return paths;
}

void Leftovers::removeAll() {
  for (const QString& path : stateFiles()) Files::removeLeftovers(path);
}
