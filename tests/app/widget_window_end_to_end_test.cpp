#include "tests/app/end_to_end_fixture.h"
#include "tests/support/private_display.h"

namespace {

// The widget window takes this program's keyboard and pointer.
PrivateDisplay display;

// The widget window of the real program, used with the keyboard and the pointer
// of this program's own X server. Without a window manager it opens centred on
// the 1280 × 1024 screen at (150, 162).
class WidgetWindowEndToEnd : public BluetoothEndToEnd {
protected:
  static constexpr QPoint kWindow{150, 162};
  // The search field, and the first box of a search that shows a single kind
  // (its group header above it).
  static constexpr QPoint kSearch = kWindow + QPoint(200, 86);
  static constexpr QPoint kFirstBox = kWindow + QPoint(28, 154);

  static void type(const QString& text) {
    for (const QChar c : text) {
      const bool upper = c.isUpper();
      const auto code = KeyTable::code(c == QLatin1Char(' ') ? QStringLiteral("space") : QString(c.toLower()));
      ASSERT_TRUE(code) << int(c.unicode());
      ASSERT_TRUE(Keyboard::system().tap(*code, upper ? unsigned(Keyboard::shift) : 0u));
    }
  }
  // A click, and the keys after it, reach the program in the order this
  // program sent them. Keys may be taken later than a click sent after them:
  // Qt's accessibility bridge hands each key to the accessibility registry
  // first (shared by every test of the desktop, and slow when they are
  // busy), so a search is waited for before its list is clicked.
  static void click(QPoint at) {
    Mouse::system().warp(at);
    ASSERT_TRUE(spinUntil([&] { return XWindows::pointerOverWindowAt(at); }, 30));
    Mouse::system().button(Mouse::Button::left, true);
    Mouse::system().button(Mouse::Button::left, false);
  }
  // Clears the search field and types `text` into it, and waits for the
  // field to show it: the list follows each key.
  void search(const QString& text) {
    click(kSearch);
    ASSERT_TRUE(Keyboard::system().tap(*KeyTable::code(QStringLiteral("a")), Keyboard::command));
    type(text);
    ASSERT_TRUE(spinUntil([&] { return showsText(text); }, 30)) << "the search field never showed " << text.toStdString();
  }

  // Whether a text of the program's, such as the search field, holds `text`.
  bool showsText(const QString& text) const {
    const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
    for (const AtSpi::Object& root : AccessibleTree::applicationsOf(app_.processId())) {
      const auto found = AccessibleTree::find(root, [&](const AtSpi::Object& object) {
        if (!AtSpi::hasInterface(object, textInterface)) return false;
        const auto shown = AtSpi::call(object, textInterface, QStringLiteral("GetText"), {0, -1});
        return shown && !shown->arguments().isEmpty() && shown->arguments().constFirst().toString() == text;
      });
      if (found) return true;
    }
    return false;
  }

  // Whether the program's mapped window titled `title` has the keyboard focus.
  bool focusedWindow(const QString& title) const {
    const unsigned long focus = XWindows::focused();
    for (const XWindows::Window& w : XWindows::ofProcess(long(app_.processId())))
      if (w.title == title && w.viewable && w.id == focus) return true;
    return false;
  }

  QByteArray data(const QString& name) const {
    QFile file(home_.path() + QStringLiteral("/data/Zantovel/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Whether the phone heard a "widgets" message that lists `id`.
  bool heardWidget(int p, const QString& id) {
    return spinUntil([&] {
      for (const QJsonObject& message : fake_->messages(p)) {
        if (message.value(QLatin1String("t")).toString() != QLatin1String("widgets")) continue;
        for (const QJsonValue item : message.value(QLatin1String("items")).toArray())
          if (item.toObject().value(QLatin1String("id")).toString() == id) return true;
      }
      return false;
    }, 30);
  }
};

TEST_F(WidgetWindowEndToEnd, TicksReachThePhoneAndTheSetupIsStored) {
  const int p = phone();
  fake_->send(p, hello(kToken), 1);
  ASSERT_TRUE(received(p, 1));
  auto status = menu();
  ASSERT_TRUE(status);
  const StatusMenu::Entry shown = status->showing(QStringLiteral("Verbunden mit Phone"));
  const StatusMenu::Entry* entry = shown.find(QStringLiteral("Widgets"));
  ASSERT_TRUE(entry);
  // The window is built by this first showing and takes the keyboard.
  status->click(entry->id);
  ASSERT_TRUE(spinUntil([&] { return XFocus::processId() == app_.processId(); }, 60));
  ASSERT_TRUE(spinUntil([&] { return focusedWindow(QStringLiteral("Widgets")); }, 60));

  search(QStringLiteral("calendar"));
  click(kFirstBox);
  EXPECT_TRUE(heardWidget(p, QStringLiteral("calendar")));
  EXPECT_TRUE(spinUntil([&] { return data(QStringLiteral("widgets.txt")).contains("\ncalendar "); }, 30));

  // The weather asks for its place first, in a dialog that takes the keyboard.
  search(QStringLiteral("weather"));
  click(kFirstBox);
  ASSERT_TRUE(spinUntil([&] { return focusedWindow(QStringLiteral("Ort für Wetter und Sonne")); }, 60));
  type(QStringLiteral("Berlin"));
  ASSERT_TRUE(Keyboard::system().tap(*KeyTable::code(QStringLiteral("return")), 0));
  EXPECT_TRUE(spinUntil([&] {
    return QJsonDocument::fromJson(data(QStringLiteral("sources.json"))).object().value(QLatin1String("place")) ==
           QLatin1String("Berlin");
  }, 30));
  EXPECT_TRUE(heardWidget(p, QStringLiteral("weather")));
}

}  // namespace
