#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class WindowRoot;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStringListModel;

// The window "Symbol wählen": a searchable grid of every theme symbol. A
// click chooses the symbol (also the same one again), "Programmbild" the
// program's own picture (the empty name); either hides the window. Built on
// the first show(), which always starts from an empty search. Main thread.
class SymbolPicker final : public QObject {
public:
  explicit SymbolPicker(QObject* parent = nullptr);
  ~SymbolPicker() override;

  std::function<void(const QString&)> onChoose;

  void show();
  void applyFilter();

  const QStringList& shown() const { return shown_; }
  WindowRoot* window() const { return window_; }
  QLineEdit* search() const { return search_; }
  QLabel* count() const { return count_; }
  QListView* grid() const { return grid_; }
  QPushButton* appIcon() const { return appIcon_; }

private:
  void build();
  void choose(const QString& name);
  void layout();

  WindowRoot* window_ = nullptr;
  QStringList shown_;
  QLineEdit* search_ = nullptr;
  QLabel* count_ = nullptr;
  QPushButton* appIcon_ = nullptr;
  QListView* grid_ = nullptr;
  QStringListModel* model_ = nullptr;
};
