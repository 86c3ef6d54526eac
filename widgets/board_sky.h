#pragma once

#include "widgets/board_keys.h"
#include "widgets/board_source.h"

#include <QJsonValue>
#include <QString>

#include <functional>

class WidgetSetup;

// Weather, sun and moon of the place the user entered, from Open-Meteo's
// geocoding and forecast services.
class BoardSky final : public BoardSource {
public:
  // `wall` gives seconds since 1970-01-01 UTC, for the moon.
  BoardSky(std::function<WidgetSetup&()> setup, QString geocoding, QString forecast, std::function<double()> wall);

  std::span<const char* const> kinds() const override;
  double age() const override { return 600; }
  void load() override;
  void show(QJsonObject& board) const override;

private:
  static QString sky(double code);
  static QString clock(const QJsonValue& value);
  QString moonNow() const;
  void forget();

  const std::function<WidgetSetup&()> setup_;
  const QString geocoding_;
  const QString forecast_;
  const std::function<double()> wall_;
  BoardKeys::Words weather_;
  BoardKeys::Words sun_;
};
