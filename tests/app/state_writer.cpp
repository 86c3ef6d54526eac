// Rewrites one state file with the program's own writer, again and again,
// alternating its two versions, until it is killed. The state file test kills
// it in the middle of a write.
#include "platform/core/main_queue.h"
#include "tests/app/state_files.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Main::loop();
  const StateFile* file = argc == 2 ? stateFile(QString::fromLocal8Bit(argv[1])) : nullptr;
  if (!file) {
    std::fprintf(stderr, "usage: state_writer <state file name>\n");
    return 2;
  }
  for (int step = 1;; step ^= 1) {
    file->write(step);
    // The model's reports to the main thread are run and let go.
    QCoreApplication::processEvents();
  }
}
