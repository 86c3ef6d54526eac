#pragma once

#include "widgets/board_keys.h"
#include "widgets/board_source.h"

#include <QString>
#include <QStringList>

#include <optional>

// The graphics card: its name and load from nvidia-smi, else the first
// display device of lspci with the video memory its driver reports.
class BoardGpu final : public BoardSource {
public:
  // `sys` is the root of the kernel's /sys.
  BoardGpu(QStringList nvidiaSmi, QString lspci, QString sys);

  std::span<const char* const> kinds() const override;
  double age() const override { return 8; }
  void load() override;
  void show(QJsonObject& board) const override;

private:
  BoardKeys::Words read() const;
  std::optional<BoardKeys::Words> nvidia(const QString& tool) const;
  BoardKeys::Words pciCard() const;

  const QStringList nvidiaSmi_;
  const QString lspci_;
  const QString sys_;
  BoardKeys::Words gpu_;
};
