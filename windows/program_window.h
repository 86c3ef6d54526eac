#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class WindowRoot;
class CardView;
class MacroBar;
class PreviewBoard;
class ProgramList;
class ProgramMap;
class QLabel;
class QListView;
class QPushButton;
class ShortcutWindow;

// The window "Programme zuordnen": which installed programs and desk macros
// the current phone's grid shows, and in which order. Every edit goes
// straight into the model, which saves it, and is announced through
// onAssign. The window is built on the first show() and kept; closing only
// hides it. Main thread only.
class ProgramWindow final : public QObject {
public:
  explicit ProgramWindow(std::shared_ptr<ProgramMap> map, QObject* parent = nullptr);
  ~ProgramWindow() override;

  // After every change this window or its shortcut-pages window writes.
  std::function<void()> onAssign;

  void show();
  void applyLanguage();

  // The parts, for tests and the review shots; null until built.
  WindowRoot* window() const { return window_; }
  QLabel* note() const { return note_; }
  QListView* table() const { return leftTable_; }
  ProgramList* programs() const { return list_; }
  PreviewBoard* board() const { return board_; }
  MacroBar* macroBar() const { return macroBar_; }
  QLabel* countLabel() const { return countLabel_; }
  QLabel* emptyRight() const { return emptyRight_; }
  QPushButton* okButton() const { return okButton_; }
  ShortcutWindow* shortcutWindow() const { return shortcutWindow_.get(); }

  void finish();
  void showShortcuts();

private:
  void build();
  void reloadLists(bool keepPlace);
  void paintChrome();
  void refreshChosen(const std::optional<QString>& reveal);
  QString noteText() const;
  void toggle(const QString& id, bool on);
  void apply(const QString& id, bool on, bool refreshLeft);
  void reorder(const QString& id, const QString& before);
  void modelChanged();
  void layout();
  int scrollPlace() const;
  void restorePlace(int place);

  std::shared_ptr<ProgramMap> map_;
  WindowRoot* window_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* leftTitle_ = nullptr;
  QLabel* rightTitle_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* shortcutButton_ = nullptr;
  std::unique_ptr<ShortcutWindow> shortcutWindow_;
  QLabel* emptyLeft_ = nullptr;
  QLabel* emptyRight_ = nullptr;
  QListView* leftTable_ = nullptr;
  ProgramList* list_ = nullptr;
  PreviewBoard* board_ = nullptr;
  MacroBar* macroBar_ = nullptr;
  CardView* leftCard_ = nullptr;
  CardView* rightCard_ = nullptr;
  QStringList shown_;
  bool layingOut_ = false;
};
