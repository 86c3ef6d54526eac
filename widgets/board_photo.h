#pragma once

#include "platform/core/serial_queue.h"
#include "widgets/board_source.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

class WidgetSetup;
struct Holder;

// The photo frame: the pictures of the chosen folder in turn, one a step,
// each as a small JPEG held for a few seconds. Drawing runs on the queue
// "zantovel.photo"; load(), on the feed's queue, waits for it at most 1.2 s,
// so a slow picture holds up the other sources no longer than that and is
// shown a step later.
class BoardPhoto final : public BoardSource {
public:
  // `now` gives seconds of a monotonic clock; `beforeDraw` runs on the photo
  // queue before each drawing.
  BoardPhoto(std::function<WidgetSetup&()> setup, std::function<double()> now, std::function<void()> beforeDraw);

  std::span<const char* const> kinds() const override;
  double age() const override { return 8; }
  void load() override;
  void show(QJsonObject& board) const override;

  // The current picture as base64 JPEG, empty when there is none.
  const QString& jpeg() const { return jpeg_; }
  // Until when (by `now`) the current picture is new.
  double hold() const { return hold_; }

  class Testing;

private:
  void list(const QString& folder);
  std::optional<QString> picture(const QByteArray& path);
  std::shared_ptr<Holder> draw(const QByteArray& path);

  const std::function<WidgetSetup&()> setup_;
  const std::function<double()> now_;
  const std::function<void()> beforeDraw_;
  double scanned_ = -std::numeric_limits<double>::infinity();
  double hold_ = -std::numeric_limits<double>::infinity();
  QString jpeg_;
  QList<QByteArray> files_;  // paths as the kernel names them
  // The drawing of the last step when it ran past its limit.
  struct LateDraw {
    QByteArray path;
    std::shared_ptr<Holder> box;
  };
  std::optional<LateDraw> late_;
  qint64 index_ = 0;

  // Last, so that it stops before anything its tasks use goes away.
  SerialQueue queue_{QStringLiteral("zantovel.photo")};
};
