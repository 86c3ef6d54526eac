#pragma once

#include "programs/program_catalog.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>

#include <functional>
#include <vector>

// The rows of the installed-program table. The tick of a row is the model's
// isEnabled; switching it goes to onToggle. Icons are drawn when a row first
// shows and kept.
class ProgramList final : public QAbstractListModel {
public:
  using QAbstractListModel::QAbstractListModel;

  std::function<bool(const QString& path)> isEnabled;
  std::function<void(const QString& path, bool on)> onToggle;

  void setApps(std::vector<InstalledProgram> apps);
  const std::vector<InstalledProgram>& apps() const { return apps_; }
  // The row of a path, or −1.
  int row(const QString& path) const;
  // Reads every row afresh.
  void reload();
  // Reads one row's tick again.
  void refresh(int row);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  std::vector<InstalledProgram> apps_;
  mutable QHash<QString, QImage> icons_;
};
