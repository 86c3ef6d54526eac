#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>

// The shapes the board's keys share.
namespace BoardKeys {

using Words = std::map<QString, QString>;

QString signInText();
QJsonObject missing(const QString& text);
// The words as an object; only the missing text while there are none.
QJsonObject object(const Words& words, const QString& missingText);
QJsonArray lines(const QStringList& list);
QString unlessEmpty(bool empty, const QString& text);

}  // namespace BoardKeys
