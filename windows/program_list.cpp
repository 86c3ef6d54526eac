/*
 * Serves a list of programs to a view while the ticks live elsewhere: data() asks isEnabled for
 * each one, and setData() passes a change to onToggle and then tells the view to ask again.
 * Pictures are fetched through ProgramCatalog on first request and cached by path, so they outlast
 * both setApps() and reload().
 */
#include "windows/program_list.h"

#include "windows/pick_cell.h"

void ProgramList::setApps(std::vector<InstalledProgram> apps) {
  beginResetModel();
  apps_ = std::move(apps);
  endResetModel();
}

int ProgramList::row(const QString& path) const {
  for (std::size_t i = 0; i < apps_.size(); ++i) {
    if (apps_[i].path == path) return int(i);
  }
  return -1;
}

void ProgramList::reload() {
  // A reset makes views drop what they hold, which can include the scroll position; callers that
  // want to keep it must save it first.
  beginResetModel();
  endResetModel();
}

void ProgramList::refresh(int row) {
  if (row < 0 || row >= rowCount()) return;
  emit dataChanged(index(row), index(row), {Qt::CheckStateRole});
}

int ProgramList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(apps_.size()); }

QVariant ProgramList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const InstalledProgram& app = apps_[std::size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return app.name;
    case Qt::ToolTipRole:
      // Qt guesses rich text for tool tips; a name is plain text.
      return app.name.toHtmlEscaped();
    case Qt::CheckStateRole:
      return (isEnabled && isEnabled(app.path)) ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole: {
      auto found = icons_.constFind(app.path);
      // Fetched at 56 px for a 28 px cell and scaled down when painted. A null picture is stored
      // too, so a failed fetch is not repeated.
      if (found == icons_.constEnd()) found = icons_.insert(app.path, ProgramCatalog::icon(app.path, PickCell::iconSide * 2));
      return *found;
    }
    default:
      return {};
  }
}

bool ProgramList::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::CheckStateRole) return false;
  const QString path = apps_[std::size_t(index.row())].path;
  if (onToggle) onToggle(path, value.toInt() == Qt::Checked);
  // Sent after onToggle, so the view reads the state the owner really took on, not the requested
  // value.
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

Qt::ItemFlags ProgramList::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}
