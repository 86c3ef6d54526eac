#pragma once

#include "widgets/widget_place.h"

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <vector>

// The single owner of the widgets placed on the phone's board. It loads
// "widgets.txt" once, keeps the places behind its own lock and rewrites the
// whole file after every change, outside the lock, from a copy taken under it.
// The link reads it on its queue; the widget window edits it on the main
// thread only, so the writes land in the order of the edits.
class WidgetBook final {
public:
  // The process-wide instance, on "widgets.txt" in the program's data folder.
  static WidgetBook& shared();

  // Loads the board from `file` and writes it back normalized. A missing or
  // unreadable file gives the two default widgets; an empty one an empty board.
  explicit WidgetBook(QString file);
  WidgetBook(const WidgetBook&) = delete;
  WidgetBook& operator=(const WidgetBook&) = delete;

  std::vector<WidgetPlace> placesCopy() const;
  // One more than the highest page in use, at least 1.
  qint64 pageCount() const;
  bool contains(const QString& id) const;
  // Takes the kind off the board and, when `on`, puts it back at the first free
  // spot with its default size and shows that page.
  void set(const QString& id, bool on);
  // Moves or resizes the first widget of `place.id` on its own page, clamped to
  // the grid; refused (false) when it would overlap another kind.
  bool move(const WidgetPlace& place);
  // The "widgets" message, named in the interface's language of this moment.
  QJsonObject message() const;

  // The page the widget window shows; main thread only, not stored.
  qint64 shownPage() const { return shownPage_; }
  void setShownPage(qint64 page) { shownPage_ = page; }

private:
  void write(const std::vector<WidgetPlace>& places) const;

  mutable std::mutex lock_;
  std::vector<WidgetPlace> places_;
  qint64 shownPage_ = 0;
  const QString file_;
};
