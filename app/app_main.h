#pragma once

#include <QObject>

// The application's delegate: builds and wires everything at launch and lives
// until the process ends.
class AppMain final : public QObject {
  Q_OBJECT

public:
  AppMain();

  // Called once, from the first turn of the event loop.
  void applicationDidFinishLaunching();
};
