#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Every file that holds the program's state, each with the program's own
// writer for it. `write(step)` makes one of two versions (step 0 or 1) and
// writes the file once, under $XDG_DATA_HOME and $XDG_CONFIG_HOME as set now.
struct StateFile {
  QString name;
  std::function<QString()> path;
  std::function<void(int step)> write;
  // Whether a file's contents after a kill are whole. Unset: exactly one of
  // the two versions.
  std::function<bool(const std::optional<QByteArray>& bytes)> whole;
};

const std::vector<StateFile>& stateFiles();
const StateFile* stateFile(const QString& name);
