#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

// One layout as KWin lists it: its XKB name, the user's label, its long name.
struct KwinLayoutNames {
  QString shortName;
  QString displayName;
  QString longName;
};
Q_DECLARE_METATYPE(KwinLayoutNames)

QDBusArgument& operator<<(QDBusArgument& argument, const KwinLayoutNames& names);
const QDBusArgument& operator>>(const QDBusArgument& argument, KwinLayoutNames& names);

// KWin's org.kde.KeyboardLayouts on a bus of the test's own, for where KWin
// itself is not installed: the layouts given, the first in use, switched by
// setLayout with layoutChanged as KWin does.
class FakeKwinLayouts final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.KeyboardLayouts")

public:
  FakeKwinLayouts(const QString& address, QStringList layouts);
  ~FakeKwinLayouts() override;
  // Claims the name; false when it cannot.
  bool publish();

public slots:
  uint getLayout() const { return index_; }
  QList<KwinLayoutNames> getLayoutsList() const;
  bool setLayout(uint index);

signals:
  void layoutChanged(uint index);

private:
  QDBusConnection bus_;
  QStringList layouts_;
  uint index_ = 0;
};
