/*
 * Checks the language menu from the outside: its title, the order, ids and texts of its entries,
 * the check mark, and what a trigger delivers. Each test builds menus with languageMenu() and owns
 * them, while the fixture's stored file and desktop list decide the language shown.
 */
#include "language/language_menu.h"

#include "language/tongue.h"
#include "language_fixture.h"

#include <QAction>
#include <QMenu>
#include <QObject>

#include <memory>

namespace {

using LanguageMenuTest = LanguageFixture;

// Gathers every checked entry's id, not just the first, so two marks at once would fail the
// comparison too.
QStringList checkedIds(const QMenu& menu) {
  QStringList ids;
  for (const QAction* action : menu.actions())
    if (action->isChecked()) ids << action->data().toString();
  return ids;
}

TEST_F(LanguageMenuTest, FourteenEntriesInMenuOrderWithTheirIds) {
  desktop() = {QStringLiteral("fr-CA")};
  QObject receiver;
  std::unique_ptr<QMenu> menu(languageMenu(&receiver, [](QAction*) {}));
  EXPECT_EQ(menu->title(), "Langue");
  const auto actions = menu->actions();
  // Stops here on a wrong count, since the fixed indexes below reach up to 13.
  ASSERT_EQ(actions.size(), 14);
  const auto& choices = Tongue::choices();
  for (int i = 0; i < actions.size(); ++i) {
    EXPECT_TRUE(actions[i]->isCheckable());
    EXPECT_EQ(actions[i]->data().typeId(), QMetaType::QString);
    EXPECT_EQ(actions[i]->data().toString(), choices[static_cast<std::size_t>(i)].id);
  }
  // "system" is shown in the effective language; the others in their own.
  EXPECT_EQ(actions[0]->text(), "Langue du système");
  EXPECT_EQ(actions[1]->text(), "Deutsch");
  EXPECT_EQ(actions[6]->text(), "Français");
  EXPECT_EQ(actions[13]->text(), "日本語");
}

TEST_F(LanguageMenuTest, TheStoredChoiceIsChecked) {
  QObject receiver;
  // Makes a fresh menu for every look, so each one is built after the latest store().
  const auto menuFor = [&] { return std::unique_ptr<QMenu>(languageMenu(&receiver, [](QAction*) {})); };
  EXPECT_EQ(checkedIds(*menuFor()), QStringList{"system"});  // no file
  store("ru\n");
  EXPECT_EQ(checkedIds(*menuFor()), QStringList{"ru"});
  EXPECT_EQ(menuFor()->title(), "Язык");
  store("EN");
  EXPECT_EQ(checkedIds(*menuFor()), QStringList{"system"});
  // The mark follows the choice, not the language it resolves to.
  desktop() = {QStringLiteral("en-US")};
  store("system");
  EXPECT_EQ(checkedIds(*menuFor()), QStringList{"system"});
}

TEST_F(LanguageMenuTest, TriggeringHandsTheEntryToTheReceiver) {
  // Held by pointer so that it can die before the menu: a trigger after that must no longer reach
  // the handler.
  auto receiver = std::make_unique<QObject>();
  QStringList chosen;
  std::unique_ptr<QMenu> menu(languageMenu(receiver.get(), [&](QAction* sender) {
    chosen << sender->data().toString();
  }));
  menu->actions()[4]->trigger();
  EXPECT_EQ(chosen, QStringList{"hi"});
  receiver.reset();
  menu->actions()[2]->trigger();
  EXPECT_EQ(chosen, QStringList{"hi"});
}

}  // namespace
