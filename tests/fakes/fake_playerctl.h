#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for playerctl in a temporary folder: prints what the test sets
// for "metadata", records every call's arguments, and can be made to hang.
class FakePlayerctl final {
public:
  FakePlayerctl();

  QString path() const;
  // The fields of one "metadata" line, in the order the reader asks for them.
  struct Line {
    QString status = QStringLiteral("Playing");
    QString player;
    qlonglong positionMicros = 0;
    qlonglong lengthMicros = 0;
    QString title;
    QString artist;
    QString album;
    QString artUrl;
  };
  void print(const Line& line);
  void printRaw(const QByteArray& text);
  // From now on every call runs far past any time limit.
  void hang();
  // Each call's arguments joined by spaces, oldest first.
  QStringList calls() const;

private:
  QTemporaryDir dir_;
};
