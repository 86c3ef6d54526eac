#pragma once

#include "programs/program_catalog.h"
#include "programs/program_map.h"
#include "typing/key_chord.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class WindowRoot;
class ChordWell;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class SymbolPicker;
class SymbolView;

// The window "Shortkey-Seiten": pages bound to a program, each holding keys
// (a title, a recorded chord, an optional symbol). Every change goes into
// the model, which saves it, and is reported through the change callback.
// Built on the first show(); its texts stay those of that moment. Main
// thread only.
class ShortcutWindow final : public QObject {
public:
  ShortcutWindow(std::shared_ptr<ProgramMap> map, std::function<void()> onChange, QObject* parent = nullptr);
  ~ShortcutWindow() override;

  void show();

  // The buttons' actions.
  void addDeck();
  void placeKey();
  void removeKey();
  void removeDeck();
  void chooseSymbol();
  // A choice of the symbol picker (empty: the program's picture).
  void applySymbol(const QString& name);

  // State and parts, for tests and the review shots; null until built.
  const QString& selectedDeck() const { return selectedDeck_; }
  const std::optional<KeyChord>& pending() const { return pending_; }
  const QString& chosenSymbol() const { return chosenSymbol_; }
  WindowRoot* window() const { return window_; }
  ChordWell* chordWell() const { return chordWell_; }
  QComboBox* appPopup() const { return appPopup_; }
  QLineEdit* nameField() const { return nameField_; }
  QLineEdit* titleField() const { return titleField_; }
  QListWidget* deckTable() const { return deckTable_; }
  QListWidget* keyTable() const { return keyTable_; }
  QLabel* symbolNote() const { return symbolNote_; }
  SymbolView* symbolPreview() const { return symbolPreview_; }
  SymbolPicker* picker() const { return picker_.get(); }
  QPushButton* button(const QString& german) const;

private:
  void build();
  void reload();
  void reloadKeys();
  void showChosenSymbol();
  void deckSelected();
  void chordRecorded(const KeyChord& chord);
  const ProgramMap::Deck* deck() const;
  int keyRow() const;
  void layout();

  std::shared_ptr<ProgramMap> map_;
  std::function<void()> onChange_;
  WindowRoot* window_ = nullptr;
  std::vector<InstalledProgram> apps_;
  std::vector<ProgramMap::Deck> decks_;
  QString selectedDeck_;
  std::optional<KeyChord> pending_;
  ChordWell* chordWell_ = nullptr;
  QComboBox* appPopup_ = nullptr;
  QLineEdit* nameField_ = nullptr;
  QListWidget* deckTable_ = nullptr;
  QListWidget* keyTable_ = nullptr;
  QLineEdit* titleField_ = nullptr;
  QLabel* symbolNote_ = nullptr;
  SymbolView* symbolPreview_ = nullptr;
  QString chosenSymbol_;
  std::unique_ptr<SymbolPicker> picker_;
  std::vector<QPushButton*> buttons_;
};
