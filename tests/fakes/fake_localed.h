#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// systemd's localed on a bus of the test's own, as far as the keyboard goes:
// org.freedesktop.locale1 with the system's XKB layout, which mutter builds
// its keymap from when no desktop shell sets one.
class FakeLocaled final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.locale1")
  Q_PROPERTY(QString X11Layout READ layout)
  Q_PROPERTY(QString X11Model READ model)
  Q_PROPERTY(QString X11Variant READ variant)
  Q_PROPERTY(QString X11Options READ options)

public:
  FakeLocaled(const QString& address, QString layout);
  ~FakeLocaled() override;
  // Claims the name; false when it cannot.
  bool publish();

  QString layout() const { return layout_; }
  QString model() const { return QStringLiteral("pc105"); }
  QString variant() const { return {}; }
  QString options() const { return {}; }

private:
  QDBusConnection bus_;
  QString layout_;
};
