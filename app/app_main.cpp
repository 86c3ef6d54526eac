#include "app/app_main.h"

#include "app/leftovers.h"
#include "app/radio_wiring.h"
#include "app/status_item.h"
#include "app/status_picture.h"
#include "app/status_window.h"
#include "language/tongue.h"
#include "link/radio.h"
#include "platform/input/accessibility.h"
#include "platform/bluez/bluez_peripheral.h"
#include "platform/host/names.h"
#include "platform/images/icon_theme.h"
#include "platform/desktop/login_item.h"
#include "platform/core/main_queue.h"
#include "platform/dbus/single_instance.h"
#include "platform/dbus/wake_watch.h"
#include "platform/x11/window_activation.h"
#include "widgets/board_feed.h"
#include "widgets/board_hooks.h"
#include "widgets/discord_link.h"
#include "widgets/live_bars.h"
#include "widgets/widget_book.h"
#include "widgets/widget_setup.h"
#include "windows/bring_forward.h"
#include "windows/program_window.h"
#include "windows/widget_access.h"
#include "windows/widget_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace {

constexpr int kNameLength = 20;

}  // namespace

AppMain::AppMain() = default;
AppMain::~AppMain() { delete window_; }

QString AppMain::deviceName(const QString& login, const QString& host) {
  const QString name = !login.isEmpty() ? login : !host.isEmpty() ? host : QStringLiteral("Mac");
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
  int count = 0;
  while (graphemes.toNextBoundary() >= 0) {
    if (++count == kNameLength) return name.left(graphemes.position());
  }
  return name;
}

bool AppMain::installed(const QString& executable) {
  return executable.startsWith(QLatin1String("/usr/")) || executable.startsWith(QLatin1String("/opt/"));
}

void AppMain::applicationDidFinishLaunching() {
  // This is the one instance, and nothing has written yet.
  Leftovers::removeAll();
  // Program pictures come from the desktop's own icon theme.
  IconTheme::setThemeName(QIcon::themeName());
  // Title bars and task bars show the program's own picture.
  QApplication::setWindowIcon(StatusPicture::icon());
  // Before any queue reads the settings. Moving an old file's clear-text
  // credentials into the store, which may wait for an unlock prompt, runs in
  // the background from here. A credential the board found locked is asked
  // for once a phone listens, and the board loads it again once it opened.
  WidgetSetup::shared().whenUnlocked([] { BoardFeed::shared().unlocked(); });
  BoardHooks::plug(BoardFeed::shared(), LiveBars::shared(), DiscordLink::shared());
  const QString name = deviceName(HostNames::loginName(), HostNames::prettyName());
  // The link reaches the button model, the widget book, the desk and the
  // push tick's sources only through the hooks handed to it here.
  const std::shared_ptr<ProgramMap> programs = RadioWiring::programs();
  RadioModel model = RadioWiring::model(programs);
  RadioDesk desk = RadioWiring::desk(programs);
  radio_ = std::make_shared<Radio>(PairStore(), name, BluezPeripheral::factory(), std::move(model), std::move(desk),
                                    RadioWiring::push());

  setUpItem();
  showMenu();
  // A grant the desktop kept from an earlier run is taken up without asking.
  Accessibility::system().resume();

  const QPointer<AppMain> self(this);
  programWindow_ = new ProgramWindow(programs, this);
  programWindow_->onAssign = [self] {
    if (self) self->radio_->broadcastPrograms();
  };

  // Reports arrive on the link's queue; each moves to the main thread and
  // rebuilds the menu, and does nothing once this object is gone.
  radio_->onCodeChange = [self](const QString& code) {
    Main::async([self, code] {
      if (!self) return;
      self->code_ = code;
      self->showMenu();
    });
  };
  // A locked credential is asked for only while a board is pushed, that is
  // to a paired phone; a stranger in range brings up no prompt.
  radio_->onPairedChange = [](int count) { WidgetSetup::shared().phones(count > 0); };
  radio_->onClientsChange = [self](int count) {
    Main::async([self, count] {
      if (!self) return;
      self->clients_ = count;
      self->showMenu();
    });
  };
  radio_->onPhoneChange = [self](const QString& title) {
    Main::async([self, title] {
      if (!self) return;
      self->phoneName_ = title;
      self->showMenu();
    });
  };
  radio_->onStatus = [self](const QString& word) {
    Main::async([self, visible = word == QLatin1String("sichtbar")] {
      if (!self) return;
      self->visible_ = visible;
      self->showMenu();
    });
  };
  radio_->offerAccess = [self] {
    if (self) self->offerAccess();
  };
  widgets_ = std::make_unique<WidgetWindow>(WidgetBook::shared(),
                                            [](const QString& kind) { return WidgetAccess::prepare(kind); });
  widgets_->onChange = [self] {
    if (self) self->radio_->broadcastWidgets();
  };
  radio_->start();
  instance_ = new SingleInstance([self](const QString& token) {
    if (self) self->showYourself(token);
  }, this);

  wake_ = new WakeWatch([self] {
    if (self) self->radio_->wake();
  }, this);
  startLoginItem();
}

void AppMain::setUpItem() {
  const QPointer<AppMain> self(this);
  item_ = new StatusItem(
      menu(),
      [self](bool reachable) {
        if (self) self->placeStatus(reachable);
      },
      [self](const QString& token) {
        if (self) self->openWindow(token);
      },
      this);
}

StatusWindow* AppMain::window() {
  if (!window_) {
    window_ = new StatusWindow(targets());
    window_->showEntries(entries());
  }
  return window_;
}

void AppMain::placeStatus(bool reachable) {
  if (reachable) {
    // Only a window that stood in for the icon gives way to it: one the
    // icon opened stays, also when the item learns late that it is listed.
    if (window_ && standingIn_) window_->hide();
    standingIn_ = false;
    return;
  }
  standingIn_ = true;
  window()->show();
}

void AppMain::showYourself(const QString& token) {
  // A window that shows comes forward, also one the icon opened; where the
  // icon is there and no window shows, the icon is the way in.
  const bool shown = window_ && window_->isVisible();
  if (!shown && (!window_ || (item_ && item_->reachable()))) {
    // Nothing to show; the launcher's busy pointer still ends.
    XActivation::completeStartup(token);
    return;
  }
  bringForward(*window_, token);
}

void AppMain::openWindow(const QString& token) {
  standingIn_ = false;
  bringForward(*window(), token);
}

void AppMain::startLoginItem() {
  const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
  if (installed(executable)) LoginItem::registerOnce(executable);
}
