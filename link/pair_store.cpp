#include "link/pair_store.h"

#include "platform/core/files.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

bool isDigest(const QString& entry) {
  static const QRegularExpression hex(QStringLiteral("\\A[0-9a-f]{64}\\z"));
  return hex.match(entry).hasMatch();
}

}  // namespace

PairStore::PairStore() : url_(Files::bluetoothFile(QStringLiteral("tokens.json"))) {
  const auto bytes = Files::read(url_);
  if (!bytes) return;
  const QJsonDocument document = QJsonDocument::fromJson(*bytes);
  if (!document.isArray()) return;
  const QJsonArray entries = document.array();
  for (const auto& entry : entries)
    if (!entry.isString()) return;
  bool clearText = false;
  for (const auto& entry : entries) {
    const QString text = entry.toString();
    if (isDigest(text)) {
      tokens_.insert(text);
    } else {
      tokens_.insert(digest(text));
      clearText = true;
    }
  }
  // Tokens from an older file must not stay on disk in the clear.
  if (clearText) write();
}

QString PairStore::digest(const QString& token) {
  return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool PairStore::contains(const QString& token) const {
  return !token.isEmpty() && tokens_.count(digest(token)) > 0;
}

void PairStore::add(const QString& token) {
  tokens_.insert(digest(token));
  write();
}

void PairStore::removeAll() {
  tokens_.clear();
  write();
}

void PairStore::write() const {
  QJsonArray entries;
  for (const QString& token : tokens_) entries.append(token);
  // A token file is a credential store: only its owner may read it.
  Files::writePrivate(url_, QJsonDocument(entries).toJson(QJsonDocument::Compact));
}
