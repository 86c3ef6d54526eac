#pragma once

#include "platform/input/clipboard.h"

#include <QStringList>

// A clipboard in memory that records every write; it can refuse texts.
class FakeClipboard final : public Clipboard {
public:
  Contents held;
  bool refuses = false;
  bool ownable = true;  // false: as a native Wayland client without the focus
  int saves = 0;
  int writes = 0;  // texts set and contents restored

  Contents save() override {
    ++saves;
    return held;
  }
  bool restore(const Contents& contents) override {
    ++writes;
    held = contents;
    return true;
  }
  bool setText(const QString& text) override {
    ++writes;
    held = {};
    if (refuses) return false;
    held.formats.emplace_back(QStringLiteral("text/plain"), text.toUtf8());
    return true;
  }
  bool ownableWithoutFocus() override { return ownable; }
  QString text() const {
    for (const auto& [format, bytes] : held.formats)
      if (format == QLatin1String("text/plain")) return QString::fromUtf8(bytes);
    return {};
  }
};
