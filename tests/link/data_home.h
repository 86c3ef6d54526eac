#pragma once

#include <QTemporaryDir>

// Points the user's data folder at a fresh folder for one test.
class DataHome {
public:
  DataHome() : saved_(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", dir_.path().toUtf8()); }
  ~DataHome() { qputenv("XDG_DATA_HOME", saved_); }
  QString tokens() const { return dir_.path() + QStringLiteral("/ZantovelBluetooth/tokens.json"); }

private:
  QTemporaryDir dir_;
  QByteArray saved_;
};
