#pragma once

#include <QImage>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class MediaKeys;
class Volume;

// The eight fixed desk actions a phone's button grid can hold: volume down
// and up, mute, play or pause, previous and next track, dimmer and brighter
// screen.
class DeskMacro final {
public:
  enum Kind { volumeDown, volumeUp, mute, play, previous, next, dimmer, brighter };

  // What running a macro reaches.
  struct Devices {
    Volume& volume;
    MediaKeys& keys;
  };
  // Where symbol pictures come from: a theme icon name drawn at a square size
  // (null when the theme has no such icon). Tests count the drawings with it.
  using SymbolSource = std::function<QImage(const QString& iconName, int pixels)>;

  static inline const QString prefix = QStringLiteral("macro:");

  constexpr DeskMacro(Kind kind) : kind_(kind) {}

  Kind kind() const { return kind_; }
  QString rawValue() const;
  QString id() const { return prefix + rawValue(); }
  QString symbol() const;
  QString titleKey() const;
  QString title() const;  // in the user's language

  // Any other text gives no value.
  static std::optional<DeskMacro> fromRawValue(const QString& raw);
  // An item id "macro:" followed by a raw value.
  static std::optional<DeskMacro> find(const QString& id);
  // In the order of the macro bar.
  static const std::vector<DeskMacro>& allCases();

  // The symbol in the macros' colour, pointSize pixels square; no value when
  // the icon theme has none for it. Any thread.
  std::optional<QImage> icon(double pointSize) const;
  // The phone's picture: the symbol on white as a 256 × 256 JPEG, Base64
  // text. Drawn once per macro and kept for the whole run. Any thread.
  std::optional<QString> jpeg() const;

  // Whether the action succeeded; the media keys always count as done. Main thread.
  bool run() const;
  bool run(const Devices& devices) const;

  static void setSymbolSource(SymbolSource source);  // empty: the icon theme

  bool operator==(const DeskMacro&) const = default;

private:
  Kind kind_;
};

template <>
struct std::hash<DeskMacro> {
  std::size_t operator()(const DeskMacro& macro) const noexcept;
};
