/*
 * Runs the real program as a separate process against a fake Bluetooth service, and checks it from
 * outside: by its messages to phones, its menu and windows, its exit and its saved files. The
 * fake_ object plays both the Bluetooth side and the phones that connect to it. Since the program
 * answers in its own time, a test waits with received() or spinUntil() before it looks at a
 * result. Where something must happen anew, a counter is read before the trigger and compared
 * afterwards, so that an old state cannot pass for a new one.
 */
#include "tests/app/end_to_end_fixture.h"
#include "platform/core/files.h"
#include "tests/support/private_display.h"

namespace {

// The program under test shows its windows on this program's own X server.
PrivateDisplay display;

TEST_F(BluetoothEndToEnd, PublishesTheServiceAndAdvertisesTheDeviceName) {
  const DBusManagedObjects objects = fake_->application();
  std::map<QString, QStringList> flags;
  QString service;
  for (const auto& interfaces : objects) {
    if (interfaces.contains(QStringLiteral("org.bluez.GattService1")))
      service = interfaces.value(QStringLiteral("org.bluez.GattService1")).value(QStringLiteral("UUID")).toString();
    // An object without this interface yields an empty map and is skipped. The comparison below
    // takes the whole map, so an additional characteristic or flag fails it too.
    const QVariantMap c = interfaces.value(kCharacteristic);
    if (!c.isEmpty()) flags[c.value(QStringLiteral("UUID")).toString()] = c.value(QStringLiteral("Flags")).toStringList();
  }
  EXPECT_EQ(service, QStringLiteral("6f8c2e10-1b4a-4d77-9a31-5c0e7b2d44a1"));
  EXPECT_EQ(flags, (std::map<QString, QStringList>{
                       {QStringLiteral("6f8c2e10-1b4a-4d77-9a31-5c0e7b2d44a2"),
                        {QStringLiteral("write"), QStringLiteral("write-without-response")}},
                       {QStringLiteral("6f8c2e10-1b4a-4d77-9a31-5c0e7b2d44a3"), {QStringLiteral("notify")}}}));
  const QVariantMap ad = fake_->advertisement();
  // The expected name is computed from the login and host names of the machine the test runs on,
  // so no fixed name is tied to it.
  EXPECT_EQ(ad.value(QStringLiteral("LocalName")).toString(),
            AppMain::deviceName(HostNames::loginName(), HostNames::prettyName()));
  EXPECT_EQ(ad.value(QStringLiteral("ServiceUUIDs")).toStringList(),
            QStringList{QStringLiteral("6f8c2e10-1b4a-4d77-9a31-5c0e7b2d44a1")});
}

TEST_F(BluetoothEndToEnd, APhonePairsWithTheCodeOfTheMenuAndIsReadyAfterARestart) {
  auto status = menu();
  ASSERT_TRUE(status);
  const StatusMenu::Entry shown = status->showing(QStringLiteral("Bereit über Bluetooth"));
  // Guards children[2] below, where the pairing code is read.
  ASSERT_GT(shown.children.size(), 2u);
  ASSERT_EQ(shown.children.front().label(), QStringLiteral("Bereit über Bluetooth"));
  // The anchors make the pattern cover the whole label: exactly six digits, with nothing before or
  // after the text.
  const QRegularExpressionMatch code =
      QRegularExpression(QStringLiteral("\\AKoppelcode ([0-9]{6})\\z")).match(shown.children[2].label());
  ASSERT_TRUE(code.hasMatch()) << shown.children[2].label().toStdString();

  const int p = phone();
  fake_->send(p, {{QStringLiteral("t"), QStringLiteral("pair")}, {QStringLiteral("code"), code.captured(1)},
                  {QStringLiteral("phone"), QStringLiteral("p1")}, {QStringLiteral("name"), QStringLiteral("Phone")}}, 1, 20);
  ASSERT_TRUE(received(p, 1));
  const QJsonObject paired = fake_->messages(p)[0];
  ASSERT_EQ(paired.value(QLatin1String("t")).toString(), QStringLiteral("paired"));
  const QString token = paired.value(QLatin1String("token")).toString();
  EXPECT_EQ(token.size(), 36);

  // A new run of the program knows the token.
  app_.kill();
  ASSERT_TRUE(app_.waitForFinished(10000));
  // The fake must have dropped the killed run's application and advertisement before the next
  // start, or the new phone could meet the old registration. As kill() leaves no time for a tidy
  // end, the token must have been stored by then.
  ASSERT_TRUE(spinUntil([&] { return !fake_->applicationRegistered() && !fake_->advertising(); }, 30));
  launch();
  const int again = phone();
  fake_->send(again, hello(token), 1);
  ASSERT_TRUE(received(again, 1));
  EXPECT_EQ(fake_->messages(again)[0].value(QLatin1String("t")).toString(), QStringLiteral("ready"));
}

TEST_F(BluetoothEndToEnd, AnUnpairedPhoneIsAskedToPairAndItsSendIsIgnored) {
  const int p = phone();
  fake_->send(p, hello(QString()), 1, 20);
  fake_->send(p, {{QStringLiteral("t"), QStringLiteral("send")}, {QStringLiteral("id"), QStringLiteral("x")},
                  {QStringLiteral("text"), QStringLiteral("nicht tippen")}}, 2, 20);
  // A phone that has not paired has one refusal at a time on its way.
  ASSERT_TRUE(received(p, 1));
  fake_->send(p, {{QStringLiteral("t"), QStringLiteral("pair")}, {QStringLiteral("code"), QStringLiteral("abc")}}, 3, 20);
  ASSERT_TRUE(received(p, 2));
  // The answer to the wrong code comes straight after "needPair": "send" had none.
  EXPECT_EQ(kinds(fake_->messages(p)), (std::vector<QString>{QStringLiteral("needPair"), QStringLiteral("sent")}));
  EXPECT_EQ(fake_->messages(p)[1].value(QLatin1String("id")).toString(), QStringLiteral("pair"));
  // The default of true makes a reply without "ok" fail as well; only an explicit false passes.
  EXPECT_FALSE(fake_->messages(p)[1].value(QLatin1String("ok")).toBool(true));
}

TEST_F(BluetoothEndToEnd, APhoneWithItsTokenIsReadyAndASecondPhoneGetsNothingMeantForIt) {
  const int a = phone();
  fake_->send(a, hello(kToken), 1);
  ASSERT_TRUE(received(a, 1));
  EXPECT_EQ(fake_->messages(a)[0].value(QLatin1String("t")).toString(), QStringLiteral("ready"));

  const int b = phone();
  // Depending on several(), the second phone is either served side by side with the first and
  // asked to pair, or disconnected.
  if (several()) {
    fake_->send(b, hello(QString()), 1);
    ASSERT_TRUE(received(b, 1));
    EXPECT_EQ(kinds(fake_->messages(b)), std::vector<QString>{QStringLiteral("needPair")});
  } else {
    // One phone at a time: the second is sent away before anything goes out.
    ASSERT_TRUE(spinUntil([&] { return !fake_->connected(b); }, 30));
  }
  // A second "hello" makes the program send to the first phone while the other is known to it; a
  // message delivered to both would show up in the loop below.
  fake_->send(a, hello(kToken), 2);
  ASSERT_TRUE(received(a, 2));
  for (const QJsonObject& message : fake_->messages(b))
    EXPECT_NE(message.value(QLatin1String("t")).toString(), QStringLiteral("ready"));
  if (!several()) {
    // Stricter than the loop above: a phone that was turned away must not have received a
    // notification of any kind.
    EXPECT_EQ(fake_->notifications(b), 0);
  }
}

TEST_F(BluetoothEndToEnd, PublishesAgainAfterBluetoothOffAndOnAndARestartOfBluetoothd) {
  fake_->setPowered(false);
  // Waiting for the advertisement to go first keeps the next wait from being met by the state
  // before the power was cut.
  ASSERT_TRUE(spinUntil([&] { return !fake_->advertising(); }, 30));
  fake_->setPowered(true);
  ASSERT_TRUE(spinUntil([&] { return fake_->advertising() && fake_->alreadyExisting() >= 1; }, 30));

  const int registrations = fake_->registrations();
  fake_->stop();
  fake_->start();
  // The count from before the stop proves a new registration; advertising() alone could not tell
  // it from the earlier one.
  ASSERT_TRUE(spinUntil([&] { return fake_->registrations() > registrations && fake_->advertising(); }, 60));
  const int p = phone();
  fake_->send(p, hello(kToken), 1);
  ASSERT_TRUE(received(p, 1));
  EXPECT_EQ(fake_->messages(p)[0].value(QLatin1String("t")).toString(), QStringLiteral("ready"));
}

TEST_F(BluetoothEndToEnd, AfterAWakeItPublishesUnderFreshPathsAndKnowsThePairedPhone) {
  const int registrations = fake_->registrations();
  // Keeps the first two parts of the object path: "/a/b/c" splits into "", "a", "b" and "c", and
  // sections 0 to 2 give "/a/b". A fresh root therefore differs here even if the parts below it
  // stay the same.
  const QString before = fake_->application().firstKey().path().section(QLatin1Char('/'), 0, 2);
  const int a = phone();
  fake_->send(a, hello(kToken), 1);
  ASSERT_TRUE(received(a, 1));

  QDBusMessage wake = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                 QStringLiteral("org.freedesktop.login1.Manager"),
                                                 QStringLiteral("PrepareForSleep"));
  // The signal carries true before the machine sleeps and false after it wakes, so this plays the
  // wake alone.
  wake << false;
  ASSERT_TRUE(login_->send(wake));
  ASSERT_TRUE(spinUntil([&] { return fake_->registrations() > registrations && fake_->advertising(); }, 60));
  EXPECT_NE(fake_->application().firstKey().path().section(QLatin1Char('/'), 0, 2), before);

  // The phone subscribes again and is served as paired, without a new "hello":
  // its buttons bring the delivery that only paired phones get.
  ASSERT_TRUE(spinUntil([&] { return !fake_->subscribed(a); }, 30));
  fake_->subscribe(a);
  fake_->send(a, {{QStringLiteral("t"), QStringLiteral("buttons")}, {QStringLiteral("items"), QJsonArray()}}, 2);
  // Looks through all messages so far, since "ready" came earlier and others may arrive in
  // between.
  ASSERT_TRUE(spinUntil([&] {
    for (const QString& kind : kinds(fake_->messages(a)))
      if (kind == QLatin1String("widgets")) return true;
    return false;
  }, 30));
}

TEST_F(BluetoothEndToEnd, AFloodOfBrokenChunksOnEveryIdLeavesItAnsweringAFreshPhone) {
  const int a = phone();
  fake_->send(a, hello(kToken), 1);
  ASSERT_TRUE(received(a, 1));
  // Runs through all 256 values of the leading id byte. After it come index and count, two bytes
  // each with the low one first: 0000 0300 is piece 0 of 3, whose other pieces never follow, and
  // 0500 0200 is piece 5 of 2. The write in between ends one byte short of a full header.
  for (int id = 0; id < 256; ++id) {
    const char head = static_cast<char>(id);
    fake_->write(a, QByteArray(1, head) + QByteArray::fromHex("00000300") + "never whole");
    fake_->write(a, QByteArray(1, head) + QByteArray::fromHex("000000"));
    fake_->write(a, QByteArray(1, head) + QByteArray::fromHex("05000200") + "index past count");
  }
  fake_->hangUp(a);

  const int b = phone();
  // Uses an id the flood has used too, so leftovers of the first phone must not disturb the
  // message of the new one.
  fake_->send(b, hello(QString()), 7);
  ASSERT_TRUE(received(b, 1));
  EXPECT_EQ(kinds(fake_->messages(b)), std::vector<QString>{QStringLiteral("needPair")});
}

// Started again while it runs, the program reaches the running one and ends:
// one link, one pairing code.
TEST_F(BluetoothEndToEnd, ASecondStartReachesTheFirstAndEnds) {
  // Read before the second start and tried at the very end: the code must still pair, which shows
  // that the first run kept it.
  const QString code = menuCode();
  ASSERT_FALSE(code.isEmpty());
  const QString owner = fake_->applicationOwner();
  QProcess second;
  // The same environment leads the second process to the same buses and folders, without which it
  // could not find the first.
  second.setProcessEnvironment(app_.processEnvironment());
  startOffline(second, program());
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput(), QByteArray("Zantovel is already running\n"));
  // Both totals stay at the one registration and one advertisement of the first run, and the owner
  // is unchanged, so the second never published anything of its own.
  EXPECT_EQ(fake_->registrations(), 1);
  EXPECT_EQ(fake_->advertisements(), 1);
  EXPECT_EQ(fake_->applicationOwner(), owner);
  EXPECT_EQ(app_.state(), QProcess::Running);
  EXPECT_TRUE(pairs(code));
}

// The menu opens the program-assignment window of the running program, which
// reads the phone's name literally and hides on "OK" and on the close
// request, leaving the process running; the menu shows it again.
TEST_F(BluetoothEndToEnd, TheMenuOpensTheProgramWindowWhichHidesAndComesBack) {
  ASSERT_TRUE(accessible_) << "needs the accessibility bus";
  const int p = phone();
  QJsonObject greeting = hello(kToken);
  // Markup and an ampersand, which a label that reads rich text would swallow or change; the note
  // below must contain them letter by letter.
  greeting.insert(QStringLiteral("name"), QStringLiteral("<b>Pixel</b> & Co"));
  fake_->send(p, greeting, 1);
  ASSERT_TRUE(received(p, 1));

  auto status = menu();
  ASSERT_TRUE(status);
  const long pid = long(app_.processId());
  // Counts only a viewable window, so one that still exists but is hidden gives nothing. This is
  // what the checks for hiding rely on.
  const auto shown = [&] {
    for (const XWindows::Window& w : XWindows::ofProcess(pid)) {
      if (w.title == QLatin1String("Programme zuordnen") && w.viewable) return std::optional(w);
    }
    return std::optional<XWindows::Window>();
  };
  // Every report rebuilds the menu with new entries, so a click may miss.
  const auto open = [&] {
    for (int attempt = 0; attempt < 30; ++attempt) {
      // The layout is fetched again for each attempt, because an entry id from an earlier one may
      // no longer be valid.
      const StatusMenu::Entry entries = status->layout();
      if (const StatusMenu::Entry* entry = entries.find(QStringLiteral("Programme zuordnen"))) status->click(entry->id);
      if (spinUntil([&] { return shown().has_value(); }, 2)) return true;
    }
    return false;
  };
  ASSERT_TRUE(open());
  EXPECT_EQ(shown()->size, QSize(980, 700));

  std::optional<AtSpi::Object> application;
  // The window can be visible before the program appears on the accessibility bus, hence a wait of
  // its own.
  ASSERT_TRUE(spinUntil([&] { return (application = applicationOf(pid)).has_value(); }, 30));
  const QString note = QStringLiteral("Buttons für <b>Pixel</b> & Co. Ein anderer Rechner behält seine eigene Auswahl.");
  EXPECT_TRUE(spinUntil([&] { return findAccessible(*application, note).has_value(); }, 30));
  const auto ok = findAccessible(*application, QStringLiteral("OK"), QStringLiteral("org.a11y.atspi.Action"));
  ASSERT_TRUE(ok);
  ASSERT_TRUE(AtSpi::call(*ok, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0}));
  EXPECT_TRUE(spinUntil([&] { return !shown(); }, 20));
  EXPECT_EQ(app_.state(), QProcess::Running);

  ASSERT_TRUE(open());
  ASSERT_TRUE(XWindows::close(shown()->id));
  EXPECT_TRUE(spinUntil([&] { return !shown(); }, 20));
  EXPECT_EQ(app_.state(), QProcess::Running);
  // Opening a third time shows that the close request, like "OK", only hid the window.
  ASSERT_TRUE(open());
}

// A paired phone that names itself anew in every "hello": the program keeps
// 32 phones, and a phone id longer than 256 bytes is not taken at all.
TEST_F(BluetoothEndToEnd, ThePhonesKeptAreBoundedAndALongPhoneIdIsNotTaken) {
  const int p = phone();
  const auto readies = [&] {
    std::size_t n = 0;
    for (const QString& kind : kinds(fake_->messages(p))) n += kind == QLatin1String("ready");
    return n;
  };
  constexpr int kIds = 40;
  for (int i = 0; i < kIds; ++i) {
    QJsonObject message = hello(kToken);
    message.insert(QStringLiteral("phone"), QStringLiteral("phone-%1").arg(i));
    // The message ids run from 1 to 40, clear of the 100 and 101 used below.
    fake_->send(p, message, static_cast<std::uint8_t>(1 + i));
  }
  ASSERT_TRUE(spinUntil([&] { return readies() == kIds; }, 60));
  QJsonObject longer = hello(kToken);
  longer.insert(QStringLiteral("phone"), QString(300, QLatin1Char('L')));
  fake_->send(p, longer, 100);
  // An ordinary "hello" behind the long one serves as a marker: its "ready" is the 41st. Had the
  // long id been answered as well, the last check would count 42.
  fake_->send(p, hello(kToken), 101);
  ASSERT_TRUE(spinUntil([&] { return readies() >= kIds + 1; }, 60));
  // Each "ready" is answered after the phone was noted, and its file written.
  const QString programs = home_.path() + QStringLiteral("/data/Zantovel/programs.json");
  const QJsonObject saved = QJsonDocument::fromJson(Files::read(programs).value_or("")).object();
  const QJsonObject phones = saved.value("phones").toObject();
  EXPECT_EQ(phones.size(), 32);
  // The first 32 names, phone-0 to phone-31, fill the list; later ones do not push earlier ones
  // out.
  EXPECT_TRUE(phones.contains(QStringLiteral("phone-31")));
  EXPECT_FALSE(phones.contains(QStringLiteral("phone-32")));
  // The 41st phone is served, but not kept; the long id was not even answered.
  EXPECT_FALSE(phones.contains(QStringLiteral("p1")));
  EXPECT_FALSE(phones.contains(QString(300, QLatin1Char('L'))));
  // The active phone also stays the last one that was kept, although nine more were answered after
  // it.
  EXPECT_EQ(saved.value("active"), QStringLiteral("phone-31"));
  EXPECT_EQ(readies(), std::size_t(kIds + 1));
}

// The code stays valid after a pairing, and each pairing with it makes a
// token: the program keeps the newest 64, in the order they were issued.
TEST_F(BluetoothEndToEnd, AThousandPairingsKeepOnlyTheNewestTokens) {
  const QString code = menuCode();
  ASSERT_FALSE(code.isEmpty());
  const int p = phone();
  // The answers to pairing and "hello", among the pushes a paired phone gets.
  const auto answers = [&] {
    std::vector<QJsonObject> found;
    for (const QJsonObject& message : fake_->messages(p))
      if (QStringList{"paired", "ready", "needPair"}.contains(message.value(QLatin1String("t")).toString()))
        found.push_back(message);
    return found;
  };
  constexpr int kPairings = 1000;
  // The cast wraps the message id after 255, so pairing 256 uses 0 again.
  for (int i = 0; i < kPairings; ++i)
    fake_->send(p, {{QStringLiteral("t"), QStringLiteral("pair")}, {QStringLiteral("code"), code}}, static_cast<std::uint8_t>(i), 200);
  ASSERT_TRUE(spinUntil([&] { return answers().size() >= std::size_t(kPairings); }, 300));
  std::vector<QString> tokens;
  for (const QJsonObject& message : answers()) tokens.push_back(message.value(QLatin1String("token")).toString());
  // Exactly as many answers as pairings: a "ready" or "needPair" among them would raise the count.
  ASSERT_EQ(tokens.size(), std::size_t(kPairings));

  const QString file = home_.path() + QStringLiteral("/data/ZantovelBluetooth/tokens.json");
  const QJsonArray stored = QJsonDocument::fromJson(Files::read(file).value_or("")).array();
  QJsonArray newest;
  // With 1000 tokens this covers 936 to 999. The file holds the SHA-256 of each as hex, not the
  // token, and the array comparison checks the order as well.
  for (std::size_t i = tokens.size() - 64; i < tokens.size(); ++i)
    newest.append(QString::fromLatin1(QCryptographicHash::hash(tokens[i].toUtf8(), QCryptographicHash::Sha256).toHex()));
  EXPECT_EQ(stored, newest);

  // Tests both sides of the limit: the newest token and number 936, the oldest one kept, still
  // work, while the first of the thousand and the fixture's own token have been pushed out.
  const std::pair<QString, const char*> cases[] = {
      {tokens.back(), "ready"}, {tokens.front(), "needPair"}, {kToken, "needPair"}, {tokens[tokens.size() - 64], "ready"}};
  std::uint8_t id = 0;
  for (const auto& [token, answer] : cases) {
    SCOPED_TRACE(answer);
    // Earlier answers stay in the list, so only a larger count shows that the last one belongs to
    // this "hello".
    const std::size_t before = answers().size();
    fake_->send(p, hello(token), ++id);
    ASSERT_TRUE(spinUntil([&] { return answers().size() > before; }, 30));
    EXPECT_EQ(answers().back().value(QLatin1String("t")).toString(), QLatin1String(answer));
  }
}

}  // namespace

