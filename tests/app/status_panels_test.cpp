// The real program in real panels on an X server of this test's own: Xfce's
// and LXQt's panels host StatusNotifierItems, trayer is an XEmbed tray, and
// xfwm4 frames the program's window. What is checked is what a user meets:
// the icon on the screen, the menu a left click on it opens and how its code
// reads, Ctrl+Q, Beenden with both settings windows open, the program
// staying reachable when one kind of status area gives way to the other, and
// the window's title in its frame.
#include "platform/atspi/at_spi.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "tests/app/status_menu.h"
#include "tests/fakes/accessibility_bus_name.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/accessible_tree.h"
#include "tests/support/contrast.h"
#include "tests/support/ibus_daemons.h"
#include "tests/support/offline.h"
#include "tests/support/private_display.h"
#include "tests/support/spin.h"
#include "tests/support/x_windows.h"
#include "typing/key_table.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QCursor>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

namespace {

// The panels and the tray take the screen's top edge and its tray selection.
PrivateDisplay display;

const QRgb kBlue = qRgb(0x28, 0x78, 0xdc);
const QRect kTopEdge(0, 0, 1280, 48);

// The panels, and the window manager that frames the program's window.
enum class Panel { xfce, lxqt, trayer, xfwm4 };
enum class Manager { xfwm4, openbox };

const char* nameOf(Manager manager) { return manager == Manager::xfwm4 ? "xfwm4" : "openbox"; }

QStringList argumentsOf(Manager manager) {
  if (manager == Manager::xfwm4) return {QStringLiteral("--replace"), QStringLiteral("--compositor=off")};
  return {QStringLiteral("--replace"), QStringLiteral("--sm-disable")};
}

const char* nameOf(Panel panel) {
  switch (panel) {
    case Panel::xfce: return "xfce4-panel";
    case Panel::lxqt: return "lxqt-panel";
    case Panel::trayer: return "trayer";
    case Panel::xfwm4: return "xfwm4";
  }
  return "";
}

QStringList argumentsOf(Panel panel, int trayHeight) {
  switch (panel) {
    case Panel::xfce: return {QStringLiteral("--disable-wm-check")};
    case Panel::lxqt: return {};
    case Panel::trayer:
      return {"--edge", "top", "--align", "left", "--widthtype", "request", "--height", QString::number(trayHeight),
              "--transparent", "true", "--alpha", "0", "--tint", "0xf0f0f0"};
    // Its frames drawn straight on the screen, where the test reads them.
    case Panel::xfwm4: return {QStringLiteral("--compositor=off")};
  }
  return {};
}

// One panel along the top edge holding only its status area, at its right
// end as panels have it, light grey; its height and icon size are filled in.
const char kXfceConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="%1"/>
      <property name="icon-size" type="uint" value="%2"/>
      <property name="plugin-ids" type="array"><value type="int" value="2"/><value type="int" value="1"/></property>
      <property name="background-style" type="uint" value="1"/>
      <property name="background-rgba" type="array">
        <value type="double" value="0.95"/><value type="double" value="0.95"/>
        <value type="double" value="0.95"/><value type="double" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-2" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

const char kLxqtConfig[] = R"([General]
__userfile__=true
panels=panel1

[panel1]
plugins=statusnotifier
position=Top
panelSize=28
iconSize=22

[statusnotifier]
type=statusnotifier
)";

const QByteArray kPrograms = R"({"enabled":[]})";
const QByteArray kWidgets = "clock 0 0 2 2 1\nstat 2 0 2 2 1\n";

class StatusPanels : public testing::Test {
protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs the test desktop";
    if (!offlineAvailable()) GTEST_SKIP() << "needs a network namespace of its own";
    for (Panel panel : {Panel::xfce, Panel::lxqt, Panel::trayer, Panel::xfwm4})
      if (QStandardPaths::findExecutable(QString::fromLatin1(nameOf(panel))).isEmpty())
        GTEST_SKIP() << "needs " << nameOf(panel) << " (scripts/install-deps --tests)";
    setXfcePanel(26, 22);
    write(QStringLiteral("config/lxqt/panel.conf"), kLxqtConfig);
    write(QStringLiteral("data/Zantovel/language.txt"), "de");
    write(QStringLiteral("data/Zantovel/programs.json"), kPrograms);
    write(QStringLiteral("data/Zantovel/widgets.txt"), kWidgets);

    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("HOME"), home_.path());
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
    env_.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/data"));
    env_.insert(QStringLiteral("XDG_CACHE_HOME"), home_.path() + QStringLiteral("/cache"));
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env_.remove(QStringLiteral("SESSION_MANAGER"));
    // The desktops' own settings stores (Xfce's, and dconf behind GNOME's
    // settings) start on this bus with its environment; none of the system's
    // other services does.
    const QString services = home_.path() + QStringLiteral("/bus/services");
    ASSERT_TRUE(QDir().mkpath(services));
    for (const char* service : {"org.xfce.Xfconf.service", "ca.desrt.dconf.service"})
      ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/dbus-1/services/") + QLatin1String(service),
                              services + u'/' + QLatin1String(service)));
    write(QStringLiteral("bus/bus.conf"), TestBus::config(services));
    bus_.setProcessEnvironment(env_);
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=") + home_.path() + QStringLiteral("/bus/bus.conf"), "--nofork",
                "--print-address=1"});
    ASSERT_TRUE(bus_.waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return bus_.canReadLine(); }, 30));
    const QString address = QString::fromUtf8(bus_.readLine()).trimmed();
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    connection_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("panels")));
    ASSERT_TRUE(connection_->isConnected());
    accessible_ = accessibilityBus_.publish(*connection_);
  }

  void TearDown() override {
    if (HasFailure() && app_.state() != QProcess::NotRunning) std::cerr << app_.readAllStandardError().toStdString();
    if (app_.state() != QProcess::NotRunning) {
      app_.kill();
      app_.waitForFinished(10000);
    }
    for (auto& [panel, process] : panels_) stop(panel);
    stopProcess(manager_);
    connection_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("panels"));
    if (bus_.state() != QProcess::NotRunning) {
      bus_.kill();
      bus_.waitForFinished(10000);
    }
  }

  // Xfce's panel at `size` pixels, its icons `iconSize` (0: as the panel's
  // size gives), as it reads them when it starts.
  void setXfcePanel(int size, int iconSize) {
    write(QStringLiteral("config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"),
          QString::fromUtf8(kXfceConfig).arg(size).arg(iconSize).toUtf8());
  }

  void write(const QString& name, const QByteArray& bytes) {
    const QString path = home_.path() + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QByteArray data(const QString& name) const {
    QFile file(home_.path() + QStringLiteral("/data/Zantovel/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  void start(Panel panel) {
    auto& process = panels_[panel];
    process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env_);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(QString::fromLatin1(nameOf(panel)), argumentsOf(panel, trayHeight_));
    ASSERT_TRUE(process->waitForStarted(10000)) << nameOf(panel);
  }

  // Whether `panel` is ready to take an icon in: a host registered with the
  // watcher, or the tray's selection owned.
  bool ready(Panel panel) const {
    if (panel == Panel::trayer) return spinUntil([] { return XWindows::selectionOwned("_NET_SYSTEM_TRAY_S0"); }, 60);
    if (panel == Panel::xfwm4) return spinUntil([] { return XWindows::selectionOwned("WM_S0"); }, 60);
    return spinUntil([&] {
      QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                         QStringLiteral("/StatusNotifierWatcher"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
      call << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
      const QDBusMessage reply = connection_->call(call);
      return reply.type() == QDBusMessage::ReplyMessage &&
             qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool();
    }, 60);
  }

  void stop(Panel panel) {
    const auto found = panels_.find(panel);
    if (found != panels_.end() && found->second) stopProcess(*found->second);
  }

  static void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
      process.kill();
      process.waitForFinished(10000);
    }
  }

  // A window manager on the display, ready once it owns the screen's selection.
  bool startManager(Manager manager) {
    manager_.setProcessEnvironment(env_);
    manager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager_.setStandardOutputFile(QProcess::nullDevice());
    manager_.start(QString::fromLatin1(nameOf(manager)), argumentsOf(manager));
    return manager_.waitForStarted(10000) && spinUntil([] { return XWindows::selectionOwned("WM_S0"); }, 60);
  }

  // The program's "Zantovel" window as the window manager manages it.
  std::optional<XWindows::Managed> managedWindow() const {
    for (const XWindows::Managed& w : XWindows::managed(long(app_.processId())))
      if (w.title == QLatin1String("Zantovel")) return w;
    return std::nullopt;
  }

  // The window is shown, on top of every other and active.
  bool inFront(unsigned long id) const {
    const std::vector<XWindows::Managed> stack = XWindows::managed();
    return !stack.empty() && stack.back().id == id && !stack.back().iconic && XWindows::active() == id;
  }

  // Starts the program again, as a launcher does when `startupId` is not
  // empty (its id carries the time of the click), as a terminal does else;
  // it ends at once.
  // On Wayland the launcher's token comes as `activationToken`.
  void startAgain(const QString& startupId, const QString& activationToken = {}) {
    QProcess second;
    QProcessEnvironment env = env_;
    for (const auto& [name, value] : {std::pair{"DESKTOP_STARTUP_ID", startupId}, {"XDG_ACTIVATION_TOKEN", activationToken}}) {
      if (value.isEmpty()) env.remove(QLatin1String(name));
      else env.insert(QLatin1String(name), value);
    }
    second.setProcessEnvironment(env);
    startOffline(second, QStringLiteral(ZANTOVEL_BINARY));
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.readAllStandardOutput(), QByteArray("Zantovel is already running\n"));
  }

  void launch() {
    app_.setProcessEnvironment(env_);
    startOffline(app_, QStringLiteral(ZANTOVEL_BINARY));
    ASSERT_TRUE(app_.waitForStarted(10000));
  }

  // Where the program's picture shows along the top edge: the middle of its
  // blue pixels.
  std::optional<QPoint> icon() const {
    const QImage screen = XWindows::grab(kTopEdge);
    QRect blue;
    int count = 0;
    for (int y = 0; y < screen.height(); ++y)
      for (int x = 0; x < screen.width(); ++x)
        if (screen.pixel(x, y) == kBlue) {
          blue |= QRect(x, y, 1, 1);
          ++count;
        }
    if (count < 20) return std::nullopt;
    return blue.center() + kTopEdge.topLeft();
  }

  bool windowShowing() const {
    for (const XWindows::Window& w : XWindows::ofProcess(long(app_.processId())))
      if (w.title == QLatin1String("Zantovel") && w.viewable) return true;
    return false;
  }

  // The icon shows and the window has given way to it.
  bool reachableByIcon() const {
    return spinUntil([&] { return icon() && !windowShowing(); }, 60);
  }

  // Whether the window was ever made, shown or not: Qt keeps the X window
  // of one it hid, so a window that came up for a moment is still found.
  // The menu, a popup, goes by the program's name too.
  bool windowMade() const {
    for (const XWindows::Window& w : XWindows::ofProcess(long(app_.processId())))
      if (w.title == QLatin1String("Zantovel") && !w.popup) return true;
    return false;
  }

  bool reachableByWindow() const {
    return spinUntil([&] { return windowShowing(); }, 60);
  }

  // A menu that the program opened itself (`ours`), or that another opened.
  std::optional<XWindows::Menu> openMenu(bool ours) const {
    std::optional<XWindows::Menu> menu;
    spinUntil([&] {
      for (const XWindows::Menu& m : XWindows::openMenus())
        if ((m.pid == app_.processId()) == ours) menu = m;
      return menu.has_value();
    }, 30);
    return menu;
  }

  static void click(QPoint at, Mouse::Button button = Mouse::Button::left) {
    Mouse::system().warp(at);
    // Once the pointer stands over the window, its arrival there is on its
    // way to the window's owner, ahead of the press.
    ASSERT_TRUE(spinUntil([&] { return XWindows::pointerOverWindowAt(at); }, 30));
    pressAndRelease(button);
  }

  // A click where no window lies (the bare screen), once the pointer is
  // there: what an open menu's grab takes.
  static void clickOnTheScreen(QPoint at) {
    Mouse::system().warp(at);
    ASSERT_TRUE(spinUntil([&] { return QCursor::pos() == at; }, 30));
    pressAndRelease(Mouse::Button::left);
  }

  // Whether our open menu closes on clicks at `at` on the bare screen. Qt
  // takes the pointer a moment after the menu maps, and nothing tells another
  // client when (asking by a grab of our own would take it from the menu); a
  // click before then reaches the bare screen and does nothing, so each
  // click waits for the menu to close and the next one comes only if not.
  bool closesOnAClickAt(QPoint at) const {
    const auto closed = [&] {
      const std::vector<XWindows::Menu> open = XWindows::openMenus();
      return std::none_of(open.begin(), open.end(), [&](const XWindows::Menu& m) { return m.pid == app_.processId(); });
    };
    for (int click = 0; click < 15; ++click) {
      clickOnTheScreen(at);
      if (spinUntil(closed, 2)) return true;
    }
    return false;
  }

  static void pressAndRelease(Mouse::Button button) {
    Mouse::system().button(button, true);
    Mouse::system().button(button, false);
  }

  static void pressCtrlQ() { ASSERT_TRUE(Keyboard::system().tap(*KeyTable::code(QStringLiteral("q")), Keyboard::command)); }

  bool endsWell() {
    if (!spinUntil([&] { return app_.state() == QProcess::NotRunning; }, 30)) return false;
    return app_.exitStatus() == QProcess::NormalExit && app_.exitCode() == 0;
  }

  // In `panel`, a left click on the icon opens the program's own menu, and
  // Ctrl+Q in it quits.
  void leftClickMenuThenCtrlQ(Panel panel) {
    start(panel);
    ASSERT_TRUE(ready(panel));
    launch();
    ASSERT_TRUE(reachableByIcon());
    // Where the icon can show from the start, the window does not come up on the way.
    EXPECT_FALSE(windowMade());
    click(*icon());
    ASSERT_TRUE(openMenu(true));
    pressCtrlQ();
    EXPECT_TRUE(endsWell());
  }

  // The program's push button `name` on the accessibility bus.
  std::optional<AtSpi::Object> button(const QString& name) const {
    for (const AtSpi::Object& application : AccessibleTree::applicationsOf(app_.processId())) {
      const auto found = AccessibleTree::find(application, [&](const AtSpi::Object& object) {
        return AccessibleTree::nameOf(object) == name && AtSpi::hasState(object, AtSpi::showing);
      });
      if (found) return found;
    }
    return std::nullopt;
  }

  bool press(const QString& name) const {
    std::optional<AtSpi::Object> found;
    if (!spinUntil([&] { return (found = button(name)).has_value(); }, 30)) return false;
    return AtSpi::call(*found, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0}).has_value();
  }

  // The program's item as the watcher of the running panel lists it.
  std::unique_ptr<StatusMenu> itemMenu() {
    QStringList items;
    spinUntil([&] {
      QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                         QStringLiteral("/StatusNotifierWatcher"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
      call << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("RegisteredStatusNotifierItems");
      const QDBusMessage reply = connection_->call(call);
      if (reply.type() == QDBusMessage::ReplyMessage)
        items = qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toStringList();
      return !items.isEmpty();
    }, 60);
    return items.isEmpty() ? nullptr : std::make_unique<StatusMenu>(*connection_, items.constFirst());
  }

  // Both settings windows of the program show.
  bool settingsWindowsShowing() const {
    return spinUntil([&] {
      int shown = 0;
      for (const XWindows::Window& w : XWindows::ofProcess(long(app_.processId())))
        if (w.viewable && w.title != QLatin1String("Zantovel") && w.size.width() > 200) ++shown;
      return shown >= 2;
    }, 60);
  }

  QTemporaryDir home_;
  QProcessEnvironment env_;
  QProcess bus_, app_;
  std::unique_ptr<QDBusConnection> connection_;
  AccessibilityBusName accessibilityBus_;
  bool accessible_ = false;
  std::map<Panel, std::unique_ptr<QProcess>> panels_;
  QProcess manager_;
  int trayHeight_ = 24;
};

// Xfce's panel draws the menu itself on a left click (the item says it is a
// menu; its status area runs in a process of the panel's); Beenden there
// ends the program.
TEST_F(StatusPanels, InXfcesPanelALeftClickOpensTheMenuAndBeendenQuits) {
  start(Panel::xfce);
  ASSERT_TRUE(ready(Panel::xfce));
  launch();
  ASSERT_TRUE(reachableByIcon());
  EXPECT_FALSE(windowMade());
  click(*icon());
  // The press is stamped by now. A GTK menu takes a click on an entry for a
  // choice only once more than half a second has passed since the press that
  // opened it (its MENU_SHELL_TIMEOUT): what comes sooner leaves it open.
  const QDeadlineTimer choosable(550);
  const std::optional<XWindows::Menu> menu = openMenu(false);
  ASSERT_TRUE(menu);
  ASSERT_TRUE(spinUntil([&] { return choosable.hasExpired(); }, 5));
  // Beenden is its last entry.
  click(QPoint(menu->geometry.center().x(), menu->geometry.bottom() - 12));
  EXPECT_TRUE(endsWell());
}

// LXQt's panel asks the item to act on a left click: the program opens its
// own menu there, and Ctrl+Q in it quits.
TEST_F(StatusPanels, InLxqtsPanelALeftClickOpensTheMenuAndCtrlQQuits) {
  leftClickMenuThenCtrlQ(Panel::lxqt);
}

TEST_F(StatusPanels, InAnXEmbedTrayALeftClickOpensTheMenuAndCtrlQQuits) {
  leftClickMenuThenCtrlQ(Panel::trayer);
}

// Ctrl+Q quits from the submenu too, and from the right click's menu.
TEST_F(StatusPanels, InAnXEmbedTrayCtrlQQuitsFromTheRightClicksMenu) {
  start(Panel::trayer);
  launch();
  ASSERT_TRUE(reachableByIcon());
  click(*icon(), Mouse::Button::right);
  ASSERT_TRUE(openMenu(true));
  pressCtrlQ();
  EXPECT_TRUE(endsWell());
}

// The lines of text of a menu as drawn, top to bottom: for each band of rows
// holding ink against the menu's background (rules and borders left out),
// the best contrast of any of its pixels against that background.
std::vector<double> lineContrasts(const QImage& menu) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < menu.height(); ++y)
    for (int x = 0; x < menu.width(); ++x) ++counts[menu.pixel(x, y)];
  const QColor background(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                          })->first);
  // Inside the menu's border.
  const int edge = 6;
  std::vector<double> lines;
  double best = 0;
  int rows = 0;
  for (int y = 0; y <= menu.height(); ++y) {
    double row = 1;
    for (int x = edge; y < menu.height() && x < menu.width() - edge; ++x)
      row = std::max(row, contrastRatio(menu.pixelColor(x, y), background));
    if (row >= 1.25) {
      best = std::max(best, row);
      ++rows;
      continue;
    }
    // A rule is a row or two; a line of text is taller.
    if (rows >= 5) lines.push_back(best);
    best = 0;
    rows = 0;
  }
  return lines;
}

// The pairing code, read off to pair a phone, reads as body text must
// (4.5 : 1) in the menu the program draws (the XEmbed tray's) and in the one
// Xfce's panel draws from the exported menu, where it is an entry that does
// nothing rather than a greyed-out one.
TEST_F(StatusPanels, ThePairingCodeReadsWellInEveryMenu) {
  for (const Panel panel : {Panel::trayer, Panel::xfce}) {
    SCOPED_TRACE(nameOf(panel));
    start(panel);
    ASSERT_TRUE(ready(panel));
    launch();
    ASSERT_TRUE(reachableByIcon());
    click(*icon());
    const std::optional<XWindows::Menu> menu = openMenu(panel == Panel::trayer);
    ASSERT_TRUE(menu);
    // The status line first, then the code, once the menu has drawn them.
    std::vector<double> lines;
    spinUntil([&] {
      lines = lineContrasts(XWindows::grab(menu->geometry));
      return lines.size() >= 10;
    }, 30);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_GE(lines[1], 4.5);
    app_.kill();
    app_.waitForFinished(10000);
    stop(panel);
  }
}

// No panel acts on a key named in the exported menu, so none is named there.
TEST_F(StatusPanels, TheExportedMenuNamesNoKey) {
  start(Panel::xfce);
  ASSERT_TRUE(ready(Panel::xfce));
  launch();
  ASSERT_TRUE(reachableByIcon());
  const std::unique_ptr<StatusMenu> menu = itemMenu();
  ASSERT_TRUE(menu);
  const StatusMenu::Entry entries = menu->showing(QStringLiteral("Bluetooth wird gestartet"));
  ASSERT_NE(entries.find(QStringLiteral("Beenden")), nullptr);
  for (const StatusMenu::Entry& entry : entries.children)
    EXPECT_FALSE(entry.properties.contains(QStringLiteral("shortcut"))) << entry.label().toStdString();
}

// Where the program's picture shows on the top edge: the blue outline of the
// phone, which holds nothing but the picture's own blue and white when the
// picture was drawn for the size the tray shows it at; a picture scaled from
// another size blends the two, and with the panel's grey at its edges.
std::optional<QRect> phoneOnTopEdge(const QImage& edge) {
  QRect blue;
  for (int y = 0; y < edge.height(); ++y)
    for (int x = 0; x < edge.width(); ++x)
      if (edge.pixel(x, y) == kBlue) blue |= QRect(x, y, 1, 1);
  if (blue.width() < 4 || blue.height() < 8) return std::nullopt;
  return blue;
}

int blendedPixels(const QImage& edge, const QRect& phone) {
  int blended = 0;
  for (int y = phone.top(); y <= phone.bottom(); ++y)
    for (int x = phone.left(); x <= phone.right(); ++x)
      if (edge.pixel(x, y) != kBlue && edge.pixel(x, y) != qRgb(0xff, 0xff, 0xff)) ++blended;
  return blended;
}

struct IconCase {
  const char* name;
  Panel panel;
  int height;    // the tray's or panel's height, in pixels
  double scale;  // the program's scale factor
};

void PrintTo(const IconCase& c, std::ostream* out) { *out << c.name; }

class StatusIconSizes : public StatusPanels, public testing::WithParamInterface<IconCase> {};

// The icon is sharp at the sizes trays and panels ask for, also those no
// picture was drawn for by hand, and at double scale.
TEST_P(StatusIconSizes, TheIconIsSharpAtTheSizeTheTrayAsksFor) {
  const IconCase& c = GetParam();
  trayHeight_ = c.height;
  setXfcePanel(c.height, 0);
  if (c.scale != 1) env_.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(c.scale));
  start(c.panel);
  ASSERT_TRUE(ready(c.panel));
  launch();
  ASSERT_TRUE(reachableByIcon());
  std::optional<QRect> phone;
  int blended = -1;
  // Until the tray has drawn the icon at its final size.
  spinUntil([&] {
    const QImage edge = XWindows::grab(kTopEdge);
    phone = phoneOnTopEdge(edge);
    blended = phone ? blendedPixels(edge, *phone) : -1;
    return blended == 0;
  }, 30);
  ASSERT_TRUE(phone);
  EXPECT_EQ(blended, 0) << phone->width() << "x" << phone->height();
  // Drawn for the tray's size, not a smaller one set in it.
  EXPECT_GE(phone->height(), c.height * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Trays, StatusIconSizes,
    testing::Values(IconCase{"trayer_16", Panel::trayer, 16, 1}, IconCase{"trayer_20", Panel::trayer, 20, 1},
                    IconCase{"trayer_20_at_double_scale", Panel::trayer, 20, 2},
                    IconCase{"xfce_20", Panel::xfce, 20, 1}, IconCase{"xfce_23", Panel::xfce, 23, 1},
                    IconCase{"xfce_26", Panel::xfce, 26, 1}),
    [](const testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

// A band of the screen: the title bar of a framed window.
QImage titleBar(const XWindows::Framed& window) {
  return XWindows::grab(QRect(window.frame.left(), window.frame.top(), window.frame.width(),
                              window.client.top() - window.frame.top()));
}

// The title's text in the title bar of a window wide enough for it: the
// pixels that differ from the bar's own in the middle half of its width.
QRect titleText(const QImage& bar) {
  QRect text;
  const int plain = bar.width() / 4;
  for (int y = 0; y < bar.height(); ++y)
    for (int x = plain + 1; x < bar.width() - plain; ++x)
      if (std::abs(qGray(bar.pixel(x, y)) - qGray(bar.pixel(plain, y))) > 40)
        text |= QRect(x, y, 1, 1);
  return text;
}

// Whether `part` shows somewhere in `whole`, pixel for pixel.
bool holds(const QImage& whole, const QImage& part) {
  for (int oy = 0; oy + part.height() <= whole.height(); ++oy)
    for (int ox = 0; ox + part.width() <= whole.width(); ++ox) {
      bool same = true;
      for (int y = 0; same && y < part.height(); ++y)
        for (int x = 0; same && x < part.width(); ++x) same = whole.pixel(ox + x, oy + y) == part.pixel(x, y);
      if (same) return true;
    }
  return false;
}

// On xfwm4, with no status area, the window's title shows whole in every
// language (its title bar holds the very pixels of the title that a wide
// window of the same name shows), and the window says it has one size only.
TEST_F(StatusPanels, TheWindowsTitleShowsWholeOnXfwm4) {
  start(Panel::xfwm4);
  ASSERT_TRUE(ready(Panel::xfwm4));
  // A window of the same title with room for it, and one that takes the
  // focus from both, so that the two titles are drawn alike.
  QWidget reference, focus;
  reference.setWindowTitle(QStringLiteral("Zantovel"));
  // Both along the top, clear of the middle where the program's window opens.
  reference.setGeometry(20, 40, 560, 100);
  focus.setWindowTitle(QStringLiteral("focus"));
  focus.setGeometry(900, 40, 300, 100);
  reference.show();
  focus.show();
  const auto framed = [](long pid, const QString& title) {
    std::optional<XWindows::Framed> found;
    for (const XWindows::Framed& w : XWindows::framedOf(pid))
      if (w.title == title && w.client.top() > w.frame.top()) found = w;
    return found;
  };
  for (const char* language : {"de", "ar", "zh-Hans"}) {
    SCOPED_TRACE(language);
    write(QStringLiteral("data/Zantovel/language.txt"), language);
    launch();
    std::optional<XWindows::Framed> ours, wide;
    ASSERT_TRUE(spinUntil([&] {
      ours = framed(long(app_.processId()), QStringLiteral("Zantovel"));
      wide = framed(long(QCoreApplication::applicationPid()), QStringLiteral("Zantovel"));
      return ours && wide;
    }, 60));
    EXPECT_FALSE(ours->minimum.isEmpty());
    EXPECT_EQ(ours->minimum, ours->maximum);
    QRect text;
    const bool whole = spinUntil([&] {
      // The program's window may take the focus once more as it comes up.
      if (!focus.isActiveWindow()) focus.activateWindow();
      const QImage bar = titleBar(*wide);
      text = titleText(bar);
      return !text.isEmpty() && holds(titleBar(*ours), bar.copy(text));
    }, 30);
    EXPECT_TRUE(whole) << "title " << text.width() << " wide, frame " << ours->frame.width();
    app_.kill();
    app_.waitForFinished(10000);
  }
}

// Whichever kind of status area comes, in either order, the program shows
// its icon there, and its window while there is none.
TEST_F(StatusPanels, ItStaysReachableWhenTheKindOfStatusAreaChanges) {
  const struct {
    const char* name;
    std::vector<Panel> areas;
  } orders[] = {{"StatusNotifierItem first", {Panel::xfce, Panel::trayer, Panel::lxqt}},
                {"XEmbed first", {Panel::trayer, Panel::xfce, Panel::trayer}}};
  for (const auto& order : orders) {
    SCOPED_TRACE(order.name);
    launch();
    ASSERT_TRUE(reachableByWindow());
    for (Panel panel : order.areas) {
      SCOPED_TRACE(nameOf(panel));
      start(panel);
      EXPECT_TRUE(reachableByIcon());
      stop(panel);
      EXPECT_TRUE(reachableByWindow());
    }
    app_.kill();
    app_.waitForFinished(10000);
  }
}

// Beenden ends the program whatever it shows, after no more than the saving
// it always does: the two settings windows open, from the panel's menu and
// from the program's window.
TEST_F(StatusPanels, BeendenWithBothSettingsWindowsOpenEndsTheProgram) {
  if (!accessible_) GTEST_SKIP() << "needs the desktop's accessibility bus";
  for (const bool fromMenu : {true, false}) {
    SCOPED_TRACE(fromMenu ? "from the menu" : "from the window");
    if (fromMenu) start(Panel::xfce);
    launch();
    std::pair<QByteArray, QByteArray> before;
    if (fromMenu) {
      ASSERT_TRUE(reachableByIcon());
      const std::unique_ptr<StatusMenu> menu = itemMenu();
      ASSERT_TRUE(menu);
      const StatusMenu::Entry entries = menu->showing(QStringLiteral("Bluetooth wird gestartet"));
      for (const char* entry : {"Programme zuordnen", "Widgets"}) {
        ASSERT_NE(entries.find(QLatin1String(entry)), nullptr);
        menu->click(entries.find(QLatin1String(entry))->id);
      }
      ASSERT_TRUE(settingsWindowsShowing());
      before = {data(QStringLiteral("programs.json")), data(QStringLiteral("widgets.txt"))};
      menu->click(entries.find(QStringLiteral("Beenden"))->id);
    } else {
      ASSERT_TRUE(reachableByWindow());
      ASSERT_TRUE(press(QStringLiteral("Programme zuordnen")));
      ASSERT_TRUE(press(QStringLiteral("Widgets")));
      ASSERT_TRUE(settingsWindowsShowing());
      before = {data(QStringLiteral("programs.json")), data(QStringLiteral("widgets.txt"))};
      ASSERT_TRUE(press(QStringLiteral("Beenden")));
    }
    EXPECT_TRUE(endsWell());
    // As the program kept them: the board it was given, the programs' file in its own form.
    EXPECT_EQ(data(QStringLiteral("programs.json")), before.first);
    EXPECT_EQ(data(QStringLiteral("widgets.txt")), before.second);
    EXPECT_TRUE(QJsonDocument::fromJson(before.first).isObject());
    EXPECT_EQ(before.second.trimmed(), kWidgets.trimmed());
    stop(Panel::xfce);
  }
}

// Ctrl+Q pressed in the program's window quits.
TEST_F(StatusPanels, CtrlQInTheWindowQuits) {
  launch();
  ASSERT_TRUE(reachableByWindow());
  std::optional<XWindows::Window> window;
  for (const XWindows::Window& w : XWindows::ofProcess(long(app_.processId())))
    if (w.title == QLatin1String("Zantovel") && w.viewable) window = w;
  ASSERT_TRUE(window);
  ASSERT_TRUE(XWindows::focus(window->id));
  ASSERT_TRUE(spinUntil([&] { return XWindows::focused() == window->id; }, 30));
  pressCtrlQ();
  EXPECT_TRUE(endsWell());
}

// A host that asks the item to act (Activate) gets the program's own menu at
// the icon: at the host's point where it lies near the pointer (the icon's
// corner), else at the pointer (MATE's panel says (0, 25)). A click
// elsewhere closes it, and the program runs on.
TEST_F(StatusPanels, ActivateOpensTheMenuAtTheIconAndAClickElsewhereClosesIt) {
  start(Panel::xfce);
  ASSERT_TRUE(ready(Panel::xfce));
  launch();
  ASSERT_TRUE(reachableByIcon());
  const QPoint pointer = *icon();
  const std::unique_ptr<StatusMenu> item = itemMenu();
  ASSERT_TRUE(item);
  const struct {
    const char* name;
    QPoint asked;
    QPoint opens;
  } cases[] = {{"MATE's point, far from the icon", QPoint(0, 25), pointer},
               {"the icon's corner", pointer - QPoint(9, 9), pointer - QPoint(9, 9)},
               {"the click's point", pointer + QPoint(2, 1), pointer + QPoint(2, 1)},
               {"no point", QPoint(0, 0), pointer}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mouse::system().warp(pointer);
    ASSERT_TRUE(spinUntil([&] { return QCursor::pos() == pointer; }, 10));
    // A host that shows busy feedback for the click hands its token over first.
    XWindows::StartupMessages startup;
    const QString token = QStringLiteral("panel/zantovel/%1_TIME%2").arg(c.asked.x()).arg(XWindows::serverTime());
    ASSERT_EQ(item->callItem(QStringLiteral("ProvideXdgActivationToken"), {token}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(item->callItem(QStringLiteral("Activate"), {c.asked.x(), c.asked.y()}).type(),
              QDBusMessage::ReplyMessage);
    const std::optional<XWindows::Menu> menu = openMenu(true);
    ASSERT_TRUE(menu);
    // Its top at the point; across it, as Qt moves a menu that would leave
    // the screen's right edge back in.
    EXPECT_EQ(menu->geometry.top(), c.opens.y());
    EXPECT_LE(menu->geometry.left(), c.opens.x());
    EXPECT_GE(menu->geometry.right() + 1, c.opens.x());
    // The feedback ends.
    const QByteArray done = "remove: ID=\"" + token.toUtf8() + '"';
    EXPECT_TRUE(spinUntil([&] {
      const std::vector<QByteArray> messages = startup.read();
      return std::find(messages.begin(), messages.end(), done) != messages.end();
    }, 30));
    EXPECT_TRUE(closesOnAClickAt(QPoint(640, 700)));
    EXPECT_EQ(app_.state(), QProcess::Running);
  }
}

// Under a real window manager a second start brings the running program's
// window back in front, whether the user minimised it or another window
// covers it, started from a launcher (whose startup id carries the time of
// the click) or from a terminal.
TEST_F(StatusPanels, ASecondStartBringsTheWindowBackUnderEveryWindowManager) {
  for (Manager manager : {Manager::xfwm4, Manager::openbox})
    if (QStandardPaths::findExecutable(QString::fromLatin1(nameOf(manager))).isEmpty())
      GTEST_SKIP() << "needs " << nameOf(manager) << " (scripts/install-deps --tests)";
  const struct {
    const char* name;
    bool minimised;  // else covered
    bool launcher;
  } cases[] = {{"minimised, from a terminal", true, false},
               {"minimised, from a launcher", true, true},
               {"covered, from a terminal", false, false},
               {"covered, from a launcher", false, true}};
  for (Manager manager : {Manager::xfwm4, Manager::openbox}) {
    SCOPED_TRACE(nameOf(manager));
    ASSERT_TRUE(startManager(manager));
    launch();
    std::optional<XWindows::Managed> window;
    ASSERT_TRUE(spinUntil([&] { return (window = managedWindow()).has_value(); }, 60));
    // A window of another program over the whole screen.
    QWidget cover;
    cover.setWindowTitle(QStringLiteral("cover"));
    cover.resize(1280, 1024);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.minimised) {
        ASSERT_TRUE(XWindows::minimise(window->id));
        ASSERT_TRUE(spinUntil([&] { return managedWindow() && managedWindow()->iconic; }, 30));
      } else {
        cover.show();
        ASSERT_TRUE(spinUntil([&] {
          const std::vector<XWindows::Managed> all = XWindows::managed();
          return std::any_of(all.begin(), all.end(), [&](const XWindows::Managed& w) { return w.id == cover.winId(); });
        }, 30));
        // Brought up as a click on it in a task bar does.
        ASSERT_TRUE(XWindows::raise(cover.winId()));
        ASSERT_TRUE(spinUntil([&] { return inFront(cover.winId()); }, 30));
      }
      const QString startupId =
          c.launcher ? QStringLiteral("launcher-%1_TIME%2").arg(int(manager)).arg(XWindows::serverTime()) : QString();
      XWindows::StartupMessages startup;
      startAgain(startupId);
      EXPECT_TRUE(spinUntil([&] { return inFront(window->id); }, 30));
      // The launcher's busy feedback ends.
      if (c.launcher) {
        const QByteArray done = "remove: ID=\"" + startupId.toUtf8() + '"';
        EXPECT_TRUE(spinUntil([&] {
          const std::vector<QByteArray> messages = startup.read();
          return std::find(messages.begin(), messages.end(), done) != messages.end();
        }, 30));
      }
      cover.hide();
    }
    app_.kill();
    app_.waitForFinished(10000);
    stopProcess(manager_);
    ASSERT_TRUE(spinUntil([] { return !XWindows::selectionOwned("WM_S0"); }, 30));
  }
}

// GNOME Shell with Debian's AppIndicator extension: its own process of the
// desktop, with a system bus of its own for its login manager; on X11, or as
// a headless Wayland compositor of its own. A probe of the test's own
// (fixtures/shell-probe@zantovel.test) runs in the shell beside the
// extension: it makes launch tokens as the shell's launcher does and says
// which window is focused and which is on top.
class StatusInGnomeShell : public StatusPanels {
protected:
  explicit StatusInGnomeShell(bool wayland = false) : wayland_(wayland) {}

  void SetUp() override {
    StatusPanels::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-shell")).isEmpty() || !QDir(kExtensionFolder).exists())
      GTEST_SKIP() << "needs gnome-shell and gnome-shell-extension-appindicator (scripts/install-deps --tests)";
    system_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(system_.waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return system_.canReadLine(); }, 30));
    env_.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromUtf8(system_.readLine()).trimmed());
    env_.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    env_.insert(QStringLiteral("XDG_SESSION_TYPE"), wayland_ ? QStringLiteral("wayland") : QStringLiteral("x11"));
    const QString probe = QStringLiteral("/data/gnome-shell/extensions/") + kProbe;
    ASSERT_TRUE(QDir().mkpath(home_.path() + probe));
    for (const char* file : {"metadata.json", "extension.js"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(ZANTOVEL_APP_FIXTURES "/") + kProbe + u'/' + QLatin1String(file),
                              home_.path() + probe + u'/' + QLatin1String(file)));
    // Drawn as the item hands its pictures over, so that the test finds them.
    ASSERT_TRUE(gsettings({"set", "org.gnome.shell.extensions.appindicator", "icon-opacity", "255"}));
    ASSERT_TRUE(enableExtension(true));
    QStringList arguments{"--x11", "--replace"};
    if (wayland_) {
      // Its socket in a runtime folder of its own; the program and the
      // cover are its Wayland clients only.
      ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("run"))));
      QFile::setPermissions(home_.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("run")));
      const QString name = QStringLiteral("zantovel-shell-%1").arg(QCoreApplication::applicationPid());
      arguments = {"--wayland", "--headless", "--no-x11", "--virtual-monitor", "1280x1024", "--wayland-display", name};
      env_.insert(QStringLiteral("WAYLAND_DISPLAY"), name);
      env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
      env_.remove(QStringLiteral("DISPLAY"));
      env_.remove(QStringLiteral("XAUTHORITY"));
    }
    shell_.setProcessEnvironment(env_);
    shell_.setProcessChannelMode(QProcess::MergedChannels);
    shell_.setStandardOutputFile(home_.filePath(QStringLiteral("shell.log")));
    shell_.start(QStringLiteral("gnome-shell"), arguments);
    ASSERT_TRUE(shell_.waitForStarted(10000));
    ASSERT_TRUE(ready(Panel::xfce)) << "the extension's watcher and host did not come up";
    ASSERT_TRUE(spinUntil([&] { return askProbe(QStringLiteral("Settle")).toBool(); }, 60))
        << "the probe did not come up, or the overview did not close: " << shellLog().toStdString();
  }

  void TearDown() override {
    stopProcess(app_);
    stopProcess(cover_);
    stopProcess(shell_);
    // GNOME Shell starts IBus where it is installed, and IBus outlives it.
    IBusDaemons::endUnder(env_.value(QStringLiteral("XDG_CONFIG_HOME")));
    stopProcess(system_);
    StatusPanels::TearDown();
  }

  // Calls the probe in the shell; invalid when it did not answer.
  QVariant askProbe(const QString& method, const QVariantList& args = {}) const {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("app.zantovel.ShellProbe"),
                                                       QStringLiteral("/app/zantovel/ShellProbe"),
                                                       QStringLiteral("app.zantovel.ShellProbe"), method);
    call.setArguments(args);
    const QDBusMessage reply = connection_->call(call);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0) : QVariant();
  }

  // `title` is the focused window and the topmost.
  bool inFrontOfAll(const QString& title) const {
    return askProbe(QStringLiteral("Focused")).toString() == title && askProbe(QStringLiteral("Top")).toString() == title;
  }

  // Which window is focused and which on top, for a failure's message.
  std::string inFront() const {
    return "focused: \"" + askProbe(QStringLiteral("Focused")).toString().toStdString() + "\", on top: \"" +
           askProbe(QStringLiteral("Top")).toString().toStdString() + '"';
  }

  // Once the shell ran the timers it had set up to now to fire within three
  // seconds, with which the extension sets an item up and takes it down.
  bool shellCaughtUp() const { return askProbe(QStringLiteral("CatchUp")).toBool(); }

  bool gsettings(const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(env_);
    tool.start(QStringLiteral("gsettings"), arguments);
    return tool.waitForFinished(30000) && tool.exitCode() == 0;
  }

  bool enableExtension(bool on) {
    const QString probe = "'" + kProbe + "'";
    return gsettings({"set", "org.gnome.shell", "enabled-extensions", on ? "['" + kExtension + "', " + probe + "]" : "[" + probe + "]"});
  }

  QString shellLog() const {
    QFile log(home_.filePath(QStringLiteral("shell.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  }

  // Whether the shell shows its overview (which holds the pointer while it
  // does, its closing included).
  bool overviewShown() const {
    QDBusInterface shell(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                         QStringLiteral("org.gnome.Shell"), *connection_);
    const QVariant shown = shell.property("OverviewActive");
    return !shown.isValid() || shown.toBool();
  }

  static void doubleClick(QPoint at) {
    Mouse::system().warp(at);
    ASSERT_TRUE(spinUntil([&] { return QCursor::pos() == at; }, 30));
    for (int i = 0; i < 2; ++i) {
      Mouse::system().button(Mouse::Button::left, true);
      Mouse::system().button(Mouse::Button::left, false);
    }
  }

  static inline const QString kExtension = QStringLiteral("ubuntu-appindicators@ubuntu.com");
  static inline const QString kExtensionFolder =
      QStringLiteral("/usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com");
  static inline const QString kProbe = QStringLiteral("shell-probe@zantovel.test");
  const bool wayland_;
  QProcess system_, shell_, cover_;
};

class StatusInGnomeShellOnWayland : public StatusInGnomeShell {
protected:
  StatusInGnomeShellOnWayland() : StatusInGnomeShell(true) {}
};

// The icon shows in the top bar; a double click opens the program's own menu
// at the pointer and ends the shell's busy feedback for it; and the icon
// comes back each time the extension is switched off and on again, without
// the extension finding the item unready.
TEST_F(StatusInGnomeShell, TheIconShowsADoubleClickOpensTheMenuAndItComesBackAfterTheExtension) {
  launch();
  ASSERT_TRUE(spinUntil([&] { return icon() && !managedWindow(); }, 60)) << shellLog().toStdString();
  // The shell starts in its overview, which holds the pointer; a user
  // closes it first.
  if (overviewShown()) {
    ASSERT_TRUE(Keyboard::system().tap(*KeyTable::code(QStringLiteral("escape")), 0));
    ASSERT_TRUE(spinUntil([&] { return !overviewShown(); }, 30));
  }
  const QPoint at = *icon();
  XWindows::StartupMessages startup;
  doubleClick(at);
  const std::optional<XWindows::Menu> menu = openMenu(true);
  ASSERT_TRUE(menu);
  // At the pointer: its top there or at the top bar's lower edge (Qt keeps
  // a menu out of the panels' room), and across it (Qt moves a menu that
  // would leave the screen's right edge back in).
  EXPECT_GE(menu->geometry.top(), at.y());
  EXPECT_LE(menu->geometry.top(), kTopEdge.bottom());
  EXPECT_LE(menu->geometry.left(), at.x());
  EXPECT_GE(menu->geometry.right() + 1, at.x());
  EXPECT_TRUE(spinUntil([&] {
    const std::vector<QByteArray> messages = startup.read();
    return std::any_of(messages.begin(), messages.end(), [](const QByteArray& m) { return m.startsWith("remove: ID="); });
  }, 30));
  // Not checked here: a click elsewhere closing it. On an item's first
  // double click the extension opens its own copy of the menu at the first
  // press as well, whose hold on the pointer keeps ours from taking it.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(enableExtension(false));
    // The shell manages the window: it is listed while it shows.
    EXPECT_TRUE(spinUntil([&] { return managedWindow().has_value(); }, 60));
    ASSERT_TRUE(enableExtension(true));
    EXPECT_TRUE(spinUntil([&] { return icon() && !managedWindow(); }, 60));
  }
  EXPECT_FALSE(shellLog().contains(QLatin1String("While initalizing proxy"))) << shellLog().toStdString();
  EXPECT_EQ(app_.state(), QProcess::Running);
}

// However the program is quit (Beenden in the exported menu the extension
// draws, or Ctrl+Q in the program's own menu that Activate opens), the
// extension takes the item down without an error or a warning in the shell's
// log.
TEST_F(StatusInGnomeShell, AQuitLeavesNothingInTheShellsLog) {
  for (const bool fromExportedMenu : {true, false}) {
    SCOPED_TRACE(fromExportedMenu ? "Beenden in the exported menu" : "Ctrl+Q in the program's menu");
    launch();
    ASSERT_TRUE(spinUntil([&] { return icon() && !managedWindow(); }, 60)) << shellLog().toStdString();
    const std::unique_ptr<StatusMenu> item = itemMenu();
    ASSERT_TRUE(item);
    const StatusMenu::Entry entries = item->showing(QStringLiteral("Bluetooth wird gestartet"));
    ASSERT_NE(entries.find(QStringLiteral("Beenden")), nullptr);
    // The extension is done setting the item up: one that goes before makes
    // it err whatever the order it goes in.
    ASSERT_TRUE(shellCaughtUp());
    const qsizetype before = shellLog().size();
    if (fromExportedMenu) {
      item->click(entries.find(QStringLiteral("Beenden"))->id);
    } else {
      ASSERT_EQ(item->callItem(QStringLiteral("Activate"), {0, 0}).type(), QDBusMessage::ReplyMessage);
      ASSERT_TRUE(openMenu(true));
      pressCtrlQ();
    }
    EXPECT_TRUE(endsWell()) << "exit status " << app_.exitStatus() << ", code " << app_.exitCode() << ": "
                            << app_.readAllStandardError().toStdString();
    // The item is gone from the watcher's list, and what the extension does
    // after that has run.
    EXPECT_TRUE(spinUntil([&] {
      QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                         QStringLiteral("/StatusNotifierWatcher"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
      call << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("RegisteredStatusNotifierItems");
      const QDBusMessage reply = connection_->call(call);
      return reply.type() == QDBusMessage::ReplyMessage &&
             qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toStringList().isEmpty();
    }, 30));
    ASSERT_TRUE(shellCaughtUp());
    const QString said = shellLog().mid(before);
    EXPECT_FALSE(said.contains(QLatin1String("JS ERROR"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QLatin1String("WARNING"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QLatin1String("AppIndicators"))) << said.toStdString();
  }
}

// GNOME Shell on Wayland: a double click on the icon (the extension hands
// over a token of the shell's, then asks the item to act) opens the window,
// since no menu of a Wayland client can be placed at the icon; another
// window comes over it; a second start from the shell's launcher, with its
// token, brings the window back in front and gives it the keyboard.
TEST_F(StatusInGnomeShellOnWayland, ASecondStartBringsForwardTheWindowTheIconOpened) {
  launch();
  const std::unique_ptr<StatusMenu> item = itemMenu();
  ASSERT_TRUE(item) << shellLog().toStdString();
  const QString click = askProbe(QStringLiteral("Token")).toString();
  ASSERT_FALSE(click.isEmpty());
  ASSERT_EQ(item->callItem(QStringLiteral("ProvideXdgActivationToken"), {click}).type(), QDBusMessage::ReplyMessage);
  ASSERT_EQ(item->callItem(QStringLiteral("Activate"), {0, 0}).type(), QDBusMessage::ReplyMessage);
  ASSERT_TRUE(spinUntil([&] { return inFrontOfAll(QStringLiteral("Zantovel")); }, 60))
      << inFront() << (app_.state() == QProcess::Running ? ", running: " : ", ended: ")
      << app_.readAllStandardError().toStdString();

  cover_.setProcessEnvironment(env_);
  cover_.setStandardOutputFile(QProcess::nullDevice());
  cover_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZANTOVEL_WAYLAND_TARGET)});
  ASSERT_TRUE(cover_.waitForStarted(10000));
  // Brought up as a click on it in the overview does.
  ASSERT_TRUE(spinUntil([&] {
    return askProbe(QStringLiteral("Activate"), {QStringLiteral("target")}).toBool() &&
           inFrontOfAll(QStringLiteral("target"));
  }, 60)) << shellLog().toStdString();

  startAgain(QString(), askProbe(QStringLiteral("Token")).toString());
  EXPECT_TRUE(spinUntil([&] { return inFrontOfAll(QStringLiteral("Zantovel")); }, 30)) << inFront();
  EXPECT_EQ(app_.state(), QProcess::Running);
}

}  // namespace
