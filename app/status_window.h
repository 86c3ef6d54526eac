#pragma once

#include "app/status_entries.h"

#include <QWidget>

#include <vector>

class QVBoxLayout;

// The status menu as a small window titled "Zantovel", for desktops without
// a status area: the same entries in the same order, labels for the lines,
// buttons for the actions, the language choice as the same submenu. Ctrl+Q
// quits from it. Closing it only hides it. Main thread only.
class StatusWindow final : public QWidget {
  Q_OBJECT

public:
  explicit StatusWindow(StatusTargets targets, QWidget* parent = nullptr);

  // Shows `entries`, changing the present widgets in place when the kinds
  // are the same as before, else making them anew. Does not show the window.
  void showEntries(const std::vector<StatusEntry>& entries);
  // The widget that shows entry `index`, in entry order (for tests).
  QWidget* widgetAt(std::size_t index) const;

private:
  QWidget* make(const StatusEntry& entry);
  void change(QWidget* widget, const StatusEntry& entry);

  StatusTargets targets_;
  QVBoxLayout* column_ = nullptr;
  // What each widget was made for: a button keeps the action it was made with.
  std::vector<std::pair<StatusEntry::Kind, StatusEntry::Action>> kinds_;
  std::vector<QWidget*> widgets_;
};
