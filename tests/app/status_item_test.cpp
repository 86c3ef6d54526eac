#include "tests/fakes/status_notifier_watcher.h"
#include "tests/support/spin.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

namespace {

const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenu = QStringLiteral("com.canonical.dbusmenu");

struct Entry {
  int id = 0;
  QVariantMap properties;
  std::vector<Entry> children;

  QString label() const { return properties.value(QStringLiteral("label")).toString(); }
  bool enabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }
  bool separator() const { return properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"); }
  const Entry* find(const QString& text) const {
    for (const Entry& child : children)
      if (child.label() == text) return &child;
    return nullptr;
  }
};

Entry parse(const QDBusArgument& argument) {
  Entry entry;
  argument.beginStructure();
  argument >> entry.id >> entry.properties;
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    entry.children.push_back(parse(qvariant_cast<QDBusArgument>(child.variant())));
  }
  argument.endArray();
  argument.endStructure();
  return entry;
}

// The real program on a session bus of its own with a watcher standing in for
// the desktop's panel.
class StatusItem : public testing::Test {
protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs the test desktop";
    bus_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus_.waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return bus_.canReadLine(); }, 30));
    const QString address = QString::fromUtf8(bus_.readLine()).trimmed();
    connection_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("item-test")));
    ASSERT_TRUE(connection_->isConnected());
    ASSERT_TRUE(watcher_.publish(*connection_));

    QDir(home_.path()).mkpath(QStringLiteral("data/Zantovel"));
    QFile language(home_.path() + QStringLiteral("/data/Zantovel/language.txt"));
    ASSERT_TRUE(language.open(QIODevice::WriteOnly));
    language.write("de");
    language.close();
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env_.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/data"));
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  }

  void TearDown() override {
    if (HasFailure()) std::cerr << app_.readAllStandardError().toStdString();
    if (app_.state() != QProcess::NotRunning) {
      app_.kill();
      app_.waitForFinished(10000);
    }
    connection_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("item-test"));
    if (bus_.state() != QProcess::NotRunning) {
      bus_.kill();
      bus_.waitForFinished(10000);
    }
  }

  // Without a network of its own where the machine allows it: the program
  // needs none, and must reach nothing but the buses and the display.
  static bool offline() {
    static const bool usable = QProcess::execute(QStringLiteral("unshare"), {"-rn", "true"}) == 0;
    return usable;
  }

  void launch(const QString& binary = QStringLiteral(ZANTOVEL_BINARY)) {
    app_.setProcessEnvironment(env_);
    if (offline()) app_.start(QStringLiteral("unshare"), {"-rn", binary});
    else app_.start(binary, {});
    ASSERT_TRUE(app_.waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return !watcher_.items().isEmpty(); }, 60));
    const QString item = watcher_.items().first();
    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    service_ = slash < 0 ? item : item.left(slash);
    path_ = slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
  }

  QVariant itemProperty(const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(service_, path_, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << kItem << name;
    const QDBusMessage reply = connection_->call(call);
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant();
  }

  QString toolTipTitle() {
    const QDBusArgument tip = qvariant_cast<QDBusArgument>(itemProperty(QStringLiteral("ToolTip")));
    QString icon, title, text;
    tip.beginStructure();
    tip >> icon;
    tip.beginArray();
    while (!tip.atEnd()) {
      int width = 0, height = 0;
      QByteArray pixels;
      tip.beginStructure();
      tip >> width >> height >> pixels;
      tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    return title;
  }

  QString menuPath() { return qvariant_cast<QDBusObjectPath>(itemProperty(QStringLiteral("Menu"))).path(); }

  Entry layout() {
    QDBusMessage call = QDBusMessage::createMethodCall(service_, menuPath(), kMenu, QStringLiteral("GetLayout"));
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = connection_->call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return {};
    return parse(qvariant_cast<QDBusArgument>(reply.arguments().at(1)));
  }

  // The menu once its first line reads `status`.
  Entry layoutShowing(const QString& status) {
    Entry menu;
    spinUntil([&] {
      menu = layout();
      return !menu.children.empty() && menu.children.front().label() == status &&
             menu.children.size() > 2 && !menu.children[2].label().contains(QLatin1String("------"));
    }, 60);
    return menu;
  }

  void aboutToShow(int id) {
    QDBusMessage about = QDBusMessage::createMethodCall(service_, menuPath(), kMenu, QStringLiteral("AboutToShow"));
    about << id;
    connection_->call(about);
  }

  void click(int id) {
    aboutToShow(id);
    QDBusMessage event = QDBusMessage::createMethodCall(service_, menuPath(), kMenu, QStringLiteral("Event"));
    event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    connection_->call(event);
  }

  // Clicks the entry reached through `labels` until `done` holds. Every report
  // rebuilds the menu with new entries, so one read a moment ago may be gone.
  bool clickUntil(const QStringList& labels, const std::function<bool()>& done) {
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
      Entry menu = layout();
      const Entry* entry = &menu;
      for (qsizetype i = 0; entry && i < labels.size(); ++i) {
        entry = entry->find(labels[i]);
        if (entry && i + 1 < labels.size()) {
          aboutToShow(entry->id);  // a submenu lists its entries once it is about to show
          menu = layout();
          entry = &menu;
          for (qsizetype j = 0; entry && j <= i; ++j) entry = entry->find(labels[j]);
        }
      }
      if (entry) click(entry->id);
      if (spinUntil(done, 1)) return true;
    }
    return false;
  }

  QTemporaryDir home_;
  QProcess bus_, app_;
  std::unique_ptr<QDBusConnection> connection_;
  StatusNotifierWatcher watcher_;
  QProcessEnvironment env_;
  QString service_, path_;
};

TEST_F(StatusItem, ShowsTheMenuWithTheCodeAndQuitsFromIt) {
  launch();
  const Entry menu = layoutShowing(QStringLiteral("Bluetooth wird gestartet"));
  std::vector<QString> labels;
  for (const Entry& e : menu.children) labels.push_back(e.separator() ? QStringLiteral("-") : e.label());
  ASSERT_EQ(labels.size(), 12u);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\AKoppelcode [0-9]{6}\\z")).match(labels[2]).hasMatch())
      << labels[2].toStdString();
  labels[2] = QStringLiteral("code");
  EXPECT_EQ(labels, (std::vector<QString>{"Bluetooth wird gestartet", "-", "code", "Code erneuern", "Kopplungen lösen",
                                          "Programme zuordnen", "Widgets", "-", "Freigabe öffnen", "Sprache", "Support",
                                          "Beenden"}));
  EXPECT_FALSE(menu.children[0].enabled());
  EXPECT_FALSE(menu.children[2].enabled());
  EXPECT_TRUE(menu.children[3].enabled());
  const Entry& quit = menu.children[11];
  const QVariant shortcut = quit.properties.value(QStringLiteral("shortcut"));
  QList<QStringList> keys;
  qvariant_cast<QDBusArgument>(shortcut) >> keys;
  EXPECT_EQ(keys, (QList<QStringList>{{"Control", "Q"}}));
  // Our own picture, and the program's name nowhere in its place.
  EXPECT_FALSE(itemProperty(QStringLiteral("IconPixmap")).isNull());
  EXPECT_EQ(toolTipTitle(), QString());

  ASSERT_TRUE(clickUntil({"Beenden"}, [&] { return app_.state() == QProcess::NotRunning; }));
  EXPECT_EQ(app_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app_.exitCode(), 0);
  // Run from a build folder, it never starts itself at login.
  EXPECT_FALSE(QFile::exists(home_.path() + QStringLiteral("/config/autostart/zantovel.desktop")));
}

TEST_F(StatusItem, ANewCodeReplacesTheShownOne) {
  launch();
  const Entry menu = layoutShowing(QStringLiteral("Bluetooth wird gestartet"));
  const QString first = menu.children.at(2).label();
  Entry renewed;
  ASSERT_TRUE(clickUntil({"Code erneuern"}, [&] {
    renewed = layout();
    return renewed.children.size() > 2 && renewed.children[2].label() != first;
  }));
  const QRegularExpression codeLine(QStringLiteral("\\AKoppelcode [0-9]{6}\\z"));
  EXPECT_TRUE(codeLine.match(renewed.children[2].label()).hasMatch());
}

TEST_F(StatusItem, ChoosingALanguageRebuildsTheMenu) {
  launch();
  const Entry menu = layoutShowing(QStringLiteral("Bluetooth wird gestartet"));
  ASSERT_NE(menu.find(QStringLiteral("Sprache")), nullptr);
  ASSERT_TRUE(clickUntil({"Sprache", "English"}, [&] {
    const Entry now = layout();
    return !now.children.empty() && now.children.front().label() == QLatin1String("Starting Bluetooth");
  }));
  const Entry translated = layoutShowing(QStringLiteral("Starting Bluetooth"));
  ASSERT_EQ(translated.children.size(), 12u);
  EXPECT_TRUE(translated.children[2].label().startsWith(QLatin1String("Pairing code ")));
  EXPECT_EQ(translated.children[10].label(), QStringLiteral("Support"));
  EXPECT_EQ(translated.children[11].label(), QStringLiteral("Quit"));
}

TEST_F(StatusItem, WithoutItsPictureTheItemShowsTheName) {
  QTemporaryDir bare;
  const QString copy = bare.path() + QStringLiteral("/zantovel");
  ASSERT_TRUE(QFile::copy(QStringLiteral(ZANTOVEL_BINARY), copy));
  launch(copy);
  layoutShowing(QStringLiteral("Bluetooth wird gestartet"));
  EXPECT_EQ(toolTipTitle(), QStringLiteral("Zantovel"));
  EXPECT_FALSE(itemProperty(QStringLiteral("IconPixmap")).isNull());
}

}  // namespace
