// For review only: draws each settings window on the fixture desktop,
// offscreen, into PNG files in the build folder's "shots" folder.
#include "language/tongue.h"
#include "platform/core/files.h"
#include "programs/program_map.h"
#include "tests/programs/xdg_fixture.h"
#include "typing/desk_macro.h"
#include "widgets/widget_book.h"
#include "windows/window_root.h"
#include "windows/preview_board.h"
#include "windows/program_window.h"
#include "windows/shortcut_window.h"
#include "windows/symbol_picker.h"
#include "windows/widget_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>

namespace {

// Runs the waiting events first, so that layout and text changes are done before the picture is
// taken. ZANTOVEL_SHOTS has to be a string literal, as it is joined with "/" at compile time.
void save(QWidget* window, const QString& name) {
  QApplication::processEvents();
  window->grab().save(QStringLiteral(ZANTOVEL_SHOTS "/") + name + QStringLiteral(".png"));
}

// Sets only the roles listed. setColor() without a colour group covers active, inactive and
// disabled alike.
QPalette darkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(40, 40, 44));
  p.setColor(QPalette::WindowText, QColor(235, 235, 240));
  p.setColor(QPalette::Base, QColor(30, 30, 33));
  p.setColor(QPalette::Text, QColor(235, 235, 240));
  p.setColor(QPalette::Button, QColor(55, 55, 60));
  p.setColor(QPalette::ButtonText, QColor(235, 235, 240));
  p.setColor(QPalette::Mid, QColor(80, 80, 86));
  p.setColor(QPalette::PlaceholderText, QColor(160, 160, 168));
  p.setColor(QPalette::Highlight, QColor(10, 132, 255));
  return p;
}

// Enough programs for the table to scroll, one of them named in Arabic.
void addPrograms(const XdgFixture& xdg) {
  for (int i = 1; i <= 12; ++i) {
    // The number is padded to two digits, so the names run from "Extra 02" to "Extra 12" and sort
    // in counting order.
    const QString name = i == 1 ? QStringLiteral("محرر النصوص") : QStringLiteral("Extra %1").arg(i, 2, 10, QLatin1Char('0'));
    xdg.addProgram(QStringLiteral("extra-%1.desktop").arg(i), name);
  }
}

// The widget window with a few cards on its board, in each language.
void widgetShots() {
  const QString file = Files::appSupport() + QStringLiteral("/widgets.txt");
  // Written before the book is made from the same path, so that the cards are there at the first
  // show.
  Files::writePlain(file, "weather 0 0 2 2 0\nclock 2 0 4 2 0\nstat 6 0 4 3 0\nmoon 0 2 3 2 0");
  WidgetBook book(file);
  WidgetWindow window(book, [](const QString&) { return true; });
  const std::pair<const char*, const char*> languages[] = {{"de", "widgets-de"}, {"en", "widgets-en"}, {"ar", "widgets-ar"}};
  for (const auto& [code, name] : languages) {
    Tongue::setCode(QString::fromLatin1(code));
    window.show();
    // After the first round the window is already built, so showing it again is not relied on to
    // change its texts; applyLanguage() does that.
    window.applyLanguage();
    save(window.window(), QString::fromLatin1(name));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform when the QApplication is constructed, so this has to come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // Saving a picture does not create missing folders.
  QDir().mkpath(QStringLiteral(ZANTOVEL_SHOTS));
  XdgFixture xdg;
  addPrograms(xdg);
  auto map = ProgramMap::create(QStringLiteral("ZantovelBluetooth"));
  map->seen(QStringLiteral("P1"), QStringLiteral("Pixel 8"));
  // Follows the order of the Kind enum: volumeDown, volumeUp, mute and play are switched on, the
  // other four off, so the shots show both states.
  for (const DeskMacro& macro : DeskMacro::allCases()) map->setEnabled(macro.id(), macro.kind() <= DeskMacro::play);
  for (const InstalledProgram& app : ProgramCatalog::installed()) map->setEnabled(app.path, true);

  ProgramWindow window(map);
  const std::pair<const char*, const char*> languages[] = {{"de", "assign-de"}, {"en", "assign-en"}, {"ar", "assign-ar"}};
  for (const auto& [code, name] : languages) {
    Tongue::setCode(QString::fromLatin1(code));
    window.show();
    window.applyLanguage();
    save(window.window(), QString::fromLatin1(name));
  }
  // The loop ended in Arabic; the following shots of this window are in German.
  Tongue::setCode(QStringLiteral("de"));
  window.applyLanguage();

  PreviewBoard* board = window.board();
  const QPointF from = board->slotRect(0).center(), to = board->slotRect(2).center() + QPointF(10, 6);
  // The events follow Qt's rules: a press names its button and lists it as held, a move names none
  // but still lists it, and a release names it with none held. sendEvent() delivers at once, so
  // events on the stack are fine.
  QMouseEvent press(QEvent::MouseButtonPress, from, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(board, &press);
  QMouseEvent move(QEvent::MouseMove, to, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(board, &move);
  // Ticked by hand while the button is still held, so the shot shows the drag under way.
  for (int i = 0; i < 3; ++i) board->tick();
  save(window.window(), QStringLiteral("assign-mid-drag"));
  // Let go at the starting point, not over slot 2, so the drag ends where it began.
  QMouseEvent release(QEvent::MouseButtonRelease, from, from, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(board, &release);

  window.window()->setPalette(darkPalette());
  save(window.window(), QStringLiteral("assign-dark"));
  // A default palette takes the window's own colours away again, and it follows the application's.
  window.window()->setPalette(QPalette());

  // Comes before shortcutWindow(), whose pointer is used right away.
  window.showShortcuts();
  ShortcutWindow* pages = window.shortcutWindow();
  pages->addDeck();
  save(pages->window(), QStringLiteral("shortcut-pages"));
  pages->window()->resize(pages->window()->minimumSize());
  save(pages->window(), QStringLiteral("shortcut-pages-narrow"));
  pages->chooseSymbol();
  save(pages->picker()->window(), QStringLiteral("symbol-picker"));

  widgetShots();
  return 0;
}
