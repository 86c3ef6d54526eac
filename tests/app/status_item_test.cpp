#include "tests/app/status_menu.h"
#include "tests/fakes/status_notifier_watcher.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/offline.h"
#include "tests/support/spin.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <iostream>
#include <memory>

namespace {

using Entry = StatusMenu::Entry;

// The properties an item says it has (its introspection), with their types.
std::map<QString, QString> declaredProperties(const QString& xml) {
  std::map<QString, QString> declared;
  QXmlStreamReader reader(xml);
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("property"))
      declared[reader.attributes().value(QStringLiteral("name")).toString()] =
          reader.attributes().value(QStringLiteral("type")).toString();
  }
  return declared;
}

// The D-Bus type of a value as QtDBus hands it over.
QString signatureOf(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QDBusArgument>()) return qvariant_cast<QDBusArgument>(value).currentSignature();
  return QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
}

// Every declared property is in one reading of all, of its declared type,
// and those a host cannot do without hold something it can use.
void expectWhole(const StatusMenu& item, QDBusConnection& bus) {
  const std::map<QString, QString> declared = declaredProperties(item.introspection());
  ASSERT_EQ(declared.size(), 16u);
  const QDBusMessage reply = item.allProperties();
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().value(0));
  for (const auto& [name, type] : declared) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(all.contains(name));
    EXPECT_EQ(signatureOf(all.value(name)), type);
    // Each alone too, as a host refreshes one.
    EXPECT_EQ(signatureOf(item.property(name)), type);
  }
  EXPECT_EQ(all.value(QStringLiteral("Id")).toString(), QStringLiteral("zantovel"));
  EXPECT_EQ(all.value(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
  EXPECT_EQ(all.value(QStringLiteral("Category")).toString(), QStringLiteral("ApplicationStatus"));
  // The menu's path is one that serves the menu.
  const QString menu = qvariant_cast<QDBusObjectPath>(all.value(QStringLiteral("Menu"))).path();
  ASSERT_TRUE(menu.startsWith(QLatin1Char('/')) && menu.size() > 1) << menu.toStdString();
  QDBusMessage layout = QDBusMessage::createMethodCall(reply.service(), menu, QStringLiteral("com.canonical.dbusmenu"),
                                                       QStringLiteral("GetLayout"));
  layout << 0 << -1 << QStringList();
  EXPECT_EQ(bus.call(layout).type(), QDBusMessage::ReplyMessage);
}

// The real program on a session bus of its own with a watcher standing in for
// the desktop's panel.
class StatusItem : public testing::Test {
protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs the test desktop";
    if (!offlineAvailable()) GTEST_SKIP() << "needs a network namespace of its own";
    bus_ = std::make_unique<TestBus>();
    const QString address = bus_->address();
    ASSERT_FALSE(address.isEmpty());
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
    menu_.reset();
    connection_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("item-test"));
    bus_.reset();
  }

  void launch(const QString& binary = QStringLiteral(ZANTOVEL_BINARY)) {
    app_.setProcessEnvironment(env_);
    startOffline(app_, binary);
    ASSERT_TRUE(app_.waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return !watcher_.items().isEmpty(); }, 60));
    menu_ = std::make_unique<StatusMenu>(*connection_, watcher_.items().first());
  }

  QVariant itemProperty(const QString& name) { return menu_->property(name); }

  // A list of pictures as the item sends them (a(iiay)): each one's size
  // and its ARGB bytes, which must be as many as its size holds.
  static std::vector<std::pair<QSize, QByteArray>> picturesOf(const QDBusArgument& pixmaps) {
    std::vector<std::pair<QSize, QByteArray>> pictures;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
      int width = 0, height = 0;
      QByteArray pixels;
      pixmaps.beginStructure();
      pixmaps >> width >> height >> pixels;
      pixmaps.endStructure();
      EXPECT_EQ(pixels.size(), width * height * 4);
      pictures.emplace_back(QSize(width, height), pixels);
    }
    pixmaps.endArray();
    return pictures;
  }

  // An image's pixels as an item sends them: ARGB, each in network byte order.
  static QByteArray argbOf(const QImage& image) {
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        bytes += char(qAlpha(pixel));
        bytes += char(qRed(pixel));
        bytes += char(qGreen(pixel));
        bytes += char(qBlue(pixel));
      }
    return bytes;
  }

  // The image-format and icon-engine plugins and Qt SVG the program has mapped.
  QStringList mappedImagePlugins() const {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app_.processId()));
    if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("maps unreadable")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
      const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
      if ((path.contains(QLatin1String("/imageformats/")) || path.contains(QLatin1String("/iconengines/")) ||
           path.contains(QLatin1String("libQt6Svg"))) && !found.contains(path))
        found << path;
    }
    return found;
  }

  static QList<QSize> pixmapsOf(const QDBusArgument& pixmaps) {
    QList<QSize> sizes;
    for (const auto& [size, pixels] : picturesOf(pixmaps)) sizes.append(size);
    return sizes;
  }

  QString toolTipTitle() {
    const QDBusArgument tip = qvariant_cast<QDBusArgument>(itemProperty(QStringLiteral("ToolTip")));
    QString icon, title, text;
    tip.beginStructure();
    tip >> icon;
    pixmapsOf(tip);
    tip >> title >> text;
    tip.endStructure();
    return title;
  }

  // The pixels of the item's pictures that are neither the picture's blue
  // nor its white nor clear: a picture laid on its own pixel grid has none,
  // one scaled from another size blends them.
  int blendedPixels() {
    int blended = 0;
    for (const auto& [size, pixels] : picturesOf(qvariant_cast<QDBusArgument>(itemProperty(QStringLiteral("IconPixmap"))))) {
      for (qsizetype i = 0; i + 3 < pixels.size(); i += 4) {
        const QByteArray argb = pixels.mid(i, 4);
        if (argb != QByteArray::fromHex("ff2878dc") && argb != QByteArray::fromHex("ffffffff") &&
            argb != QByteArray::fromHex("00000000"))
          ++blended;
      }
    }
    return blended;
  }

  // The sizes of the item's pictures.
  QList<QSize> pixmapSizes() {
    return pixmapsOf(qvariant_cast<QDBusArgument>(itemProperty(QStringLiteral("IconPixmap"))));
  }

  Entry layout() { return menu_->layout(); }
  Entry layoutShowing(const QString& status) { return menu_->showing(status); }
  void click(int id) { menu_->click(id); }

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
          menu_->aboutToShow(entry->id);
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
  std::unique_ptr<TestBus> bus_;
  QProcess app_;
  std::unique_ptr<QDBusConnection> connection_;
  StatusNotifierWatcher watcher_;
  QProcessEnvironment env_;
  std::unique_ptr<StatusMenu> menu_;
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
  // The code is an entry in the panel's normal colour, to be read off; it does nothing.
  EXPECT_TRUE(menu.children[2].enabled());
  EXPECT_TRUE(menu.children[3].enabled());
  // No panel acts on a key given here, so none is given.
  for (const Entry& entry : menu.children)
    EXPECT_FALSE(entry.properties.contains(QStringLiteral("shortcut"))) << entry.label().toStdString();
  // Our own picture drawn for every size a panel asks for (at double scale
  // every even one), as pictures and by name from a tree of those sizes,
  // and the program's name as title and tip.
  QList<QSize> sizes;
  for (int size = 16; size <= 64; size += size < 32 ? 1 : 2) sizes.append(QSize(size, size));
  EXPECT_EQ(pixmapSizes(), sizes);
  EXPECT_EQ(blendedPixels(), 0);
  EXPECT_EQ(itemProperty(QStringLiteral("IconName")).toString(), QStringLiteral("zantovel"));
  // The tree's files hold the very pixels of the pictures.
  const QString themes = itemProperty(QStringLiteral("IconThemePath")).toString();
  for (const auto& [size, pixels] : picturesOf(qvariant_cast<QDBusArgument>(itemProperty(QStringLiteral("IconPixmap"))))) {
    const QString path = QStringLiteral("%1/hicolor/%2x%2/apps/zantovel.png").arg(themes).arg(size.width());
    const QImage file = QImage(path).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(file.size(), size) << path.toStdString();
    EXPECT_EQ(argbOf(file), pixels) << path.toStdString();
  }
  // Drawn and written without Qt's image plugins, which would stay loaded
  // for the whole run with the libraries behind them.
  EXPECT_EQ(mappedImagePlugins(), QStringList());
  // Its index names each size, so a panel that looks up its size finds it.
  QFile index(themes + QStringLiteral("/hicolor/index.theme"));
  ASSERT_TRUE(index.open(QIODevice::ReadOnly)) << themes.toStdString();
  const QByteArray listed = index.readAll();
  EXPECT_TRUE(listed.contains("[20x20/apps]\nSize=20\n")) << listed.left(200).toStdString();
  EXPECT_EQ(itemProperty(QStringLiteral("Title")).toString(), QStringLiteral("Zantovel"));
  EXPECT_EQ(toolTipTitle(), QStringLiteral("Zantovel"));
  // A left click opens the menu.
  EXPECT_EQ(itemProperty(QStringLiteral("ItemIsMenu")), QVariant(true));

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

// A panel that opens the menu and never says that it closed still sees each
// new code at once, on the very entries it read.
TEST_F(StatusItem, AMenuLeftOpenShowsEveryNewCode) {
  launch();
  layoutShowing(QStringLiteral("Bluetooth wird gestartet"));
  menu_->aboutToShow(0);
  Entry menu = layout();
  const Entry* renew = menu.find(QStringLiteral("Code erneuern"));
  ASSERT_NE(renew, nullptr);
  const int renewId = renew->id, codeId = menu.children.at(2).id;
  QString shown = menu.children.at(2).label();
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    click(renewId);
    ASSERT_TRUE(spinUntil([&] {
      menu = layout();
      return menu.children.size() == 12 && menu.children[2].label() != shown;
    }, 60));
    EXPECT_EQ(menu.children[2].id, codeId);
    ASSERT_NE(menu.find(QStringLiteral("Code erneuern")), nullptr);
    EXPECT_EQ(menu.find(QStringLiteral("Code erneuern"))->id, renewId);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\AKoppelcode [0-9]{6}\\z")).match(menu.children[2].label()).hasMatch());
    shown = menu.children[2].label();
  }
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
  EXPECT_EQ(pixmapSizes(), QList<QSize>{QSize(72, 18)});
  EXPECT_EQ(itemProperty(QStringLiteral("IconName")).toString(), QString());
}

// A host reads the item's properties as soon as it hears of it, and one
// that finds something missing then never shows it (GNOME's extension).
// Every property is whole from the first reading on: right after the item
// registers, and while the panel is away and the item off the list, when a
// host that starts may find it by its bus name.
TEST_F(StatusItem, EveryPropertyIsWholeFromTheFirstReading) {
  launch();
  expectWhole(*menu_, *connection_);
  const QString service = watcher_.items().first();
  const QString owner = connection_->interface()->serviceOwner(service);
  ASSERT_FALSE(owner.isEmpty());
  watcher_.setHostRegistered(false);
  ASSERT_TRUE(spinUntil([&] { return !connection_->interface()->isServiceRegistered(service).value(); }, 60));
  expectWhole(StatusMenu(*connection_, owner + QStringLiteral("/StatusNotifierItem")), *connection_);
  // Back, and whole again.
  watcher_.setHostRegistered(true);
  ASSERT_TRUE(spinUntil([&] { return connection_->interface()->isServiceRegistered(service).value(); }, 60));
  expectWhole(StatusMenu(*connection_, service), *connection_);
}

}  // namespace
