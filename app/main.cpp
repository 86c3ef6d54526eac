#include "app/app_main.h"
#include "app/self_test.h"
#include "platform/dock.h"

#include <QApplication>
#include <QTimer>

namespace {

// Nothing is logged in normal operation, Qt's own warnings included.
void silence(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv) {
  if (SelfTest::requested(argc, argv)) return SelfTest::run();

  qInstallMessageHandler(silence);
  QApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  static AppMain* const delegate = new AppMain;
  Dock::setPolicy(Dock::Policy::accessory);
  QTimer::singleShot(0, delegate, &AppMain::applicationDidFinishLaunching);
  return application.exec();
}
