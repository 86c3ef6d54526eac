#pragma once

#include "widgets/board_source.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>

class WidgetSetup;

// Steam: the friends and what they do, and the most played games, through
// the Web API with the user's key.
class BoardSteam final : public BoardSource {
public:
  BoardSteam(std::function<WidgetSetup&()> setup, QString origin);

  std::span<const char* const> kinds() const override;
  double age() const override { return 45; }
  void load() override;
  bool readsCredentials() const override { return true; }
  void show(QJsonObject& board) const override;

private:
  std::optional<QString> resolve(const QString& input, const QString& key) const;
  std::optional<QJsonObject> call(const QByteArray& pathAndQuery) const;

  const std::function<WidgetSetup&()> setup_;
  const QString origin_;
  std::map<QString, std::pair<qint64, QString>> friendsBefore_;
  QStringList activity_;
  QStringList friends_;
  QStringList games_;
};
