#include "tests/app/end_to_end_fixture.h"
#include "tests/support/private_display.h"

namespace {

// The program under test shows its windows on this program's own X server.
PrivateDisplay display;

// The desktop's icon theme (a KDE session naming it in kdeglobals) is the one
// the program's pictures are drawn from; the fallback theme has the same icon
// in another colour.
class BluetoothEndToEndInTheDesktopTheme : public BluetoothEndToEnd {
protected:
  void beforeLaunch(QProcessEnvironment& env, const QString&) override {
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    env.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
    env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    QDir().mkpath(home_.path() + QStringLiteral("/config"));
    QFile globals(home_.path() + QStringLiteral("/config/kdeglobals"));
    ASSERT_TRUE(globals.open(QIODevice::WriteOnly));
    globals.write("[Icons]\nTheme=Zinnober\n");
    globals.close();
    for (const char* folder : {"icons/Zinnober/scalable/apps", "icons/hicolor/scalable/apps", "applications"})
      QDir().mkpath(home_.path() + QStringLiteral("/data/") + QLatin1String(folder));
    for (const char* file : {"icons/Zinnober/index.theme", "icons/Zinnober/scalable/apps/zinnober-app.svg",
                             "icons/hicolor/index.theme", "icons/hicolor/scalable/apps/zinnober-app.svg",
                             "applications/zinnober.desktop"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(ZANTOVEL_APP_FIXTURES "/") + QLatin1String(file),
                              home_.path() + QStringLiteral("/data/") + QLatin1String(file)));
    // The program is on the phone's list of buttons.
    QFile programs(home_.path() + QStringLiteral("/data/Zantovel/programs.json"));
    ASSERT_TRUE(programs.open(QIODevice::WriteOnly));
    programs.write(QJsonDocument(QJsonObject{{QStringLiteral("enabled"), QJsonArray{program()}}}).toJson());
  }

  QString program() const { return home_.path() + QStringLiteral("/data/applications/zinnober.desktop"); }
};

TEST_F(BluetoothEndToEndInTheDesktopTheme, AProgramsPictureComesFromTheDesktopsIconTheme) {
  const int p = phone();
  fake_->send(p, hello(kToken), 1);
  ASSERT_TRUE(received(p, 1));
  // Its own buttons bring the program delivery.
  fake_->send(p, {{QStringLiteral("t"), QStringLiteral("buttons")}, {QStringLiteral("items"), QJsonArray()},
                  {QStringLiteral("phone"), QStringLiteral("p1")}}, 2);
  QString picture;
  ASSERT_TRUE(spinUntil([&] {
    for (const QJsonObject& message : fake_->messages(p)) {
      if (message.value(QLatin1String("t")).toString() != QLatin1String("programs")) continue;
      for (const QJsonValue item : message.value(QLatin1String("items")).toArray())
        if (item.toObject().contains(QLatin1String("icon"))) picture = item.toObject().value(QLatin1String("icon")).toString();
    }
    return !picture.isEmpty();
  }, 60)) << [&] {  // what deliveries the phone got
    std::string all = "state " + std::to_string(int(app_.state())) + " exit " + std::to_string(app_.exitCode()) + "\n";
    for (const QJsonObject& m : fake_->messages(p))
      if (m.value(QLatin1String("t")).toString() == QLatin1String("programs")) all += QJsonDocument(m).toJson().left(600).toStdString();
    return all;
  }();
  const QImage image = QImage::fromData(QByteArray::fromBase64(picture.toLatin1()), "JPEG");
  ASSERT_FALSE(image.isNull());
  const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
  EXPECT_GT(middle.red(), 180) << middle.name().toStdString();
  EXPECT_LT(middle.blue(), 80) << middle.name().toStdString();
}

}  // namespace
