#include "app/app_main.h"
#include "app/self_test.h"
#include "platform/core/main_queue.h"
#include "platform/desktop/graphical_session.h"
#include "platform/dbus/single_instance.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

// Nothing is logged in normal operation, Qt's own warnings included; a fatal
// message is the only word the user gets before Qt ends the process.
void silence(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) std::fputs((message.toLocal8Bit() + '\n').constData(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  if (SelfTest::requested(argc, argv)) return SelfTest::run();
  if (!GraphicalSession::present()) {
    std::fputs("Zantovel needs a graphical session: DISPLAY is not set\n", stderr);
    return 1;
  }

  const QString launchToken = SingleInstance::launchToken();
  // The platform goes first among the arguments, so that one the user gives
  // still wins; Qt keeps the arguments for the whole run.
  QByteArray option("-platform"), platform = GraphicalSession::platform();
  std::vector<char*> arguments(argv, argv + argc);
  if (!platform.isEmpty() && !arguments.empty())
    arguments.insert(arguments.begin() + 1, {option.data(), platform.data()});
  int count = int(arguments.size());
  arguments.push_back(nullptr);

  qInstallMessageHandler(silence);
  QApplication application(count, arguments.data());
  application.setQuitOnLastWindowClosed(false);
  // The menu entry is named after the program's bus name
  // (app.zantovel.Zantovel.desktop): Wayland desktops find it from the
  // windows by this name, their app id. X11 desktops find it by the windows'
  // class "zantovel", which the entry names as its StartupWMClass.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(SingleInstance::kName));
  // The main thread's task loop is made on that thread, before any queue hops
  // there: made first from a queue, it would be handed over through Qt's own
  // events.
  Main::loop();
  // A second link beside the first would advertise a second pairing code.
  if (SingleInstance::claim() == SingleInstance::Claim::taken) {
    SingleInstance::askToShow(launchToken);
    std::fputs("Zantovel is already running\n", stdout);
    return 0;
  }
  static AppMain* const delegate = new AppMain;
  QTimer::singleShot(0, delegate, &AppMain::applicationDidFinishLaunching);
  return application.exec();
}
