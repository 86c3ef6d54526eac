/*
 * Loads the digests once at construction and rewrites the whole file after each add or removeAll.
 * Every digest enters through keep, which holds the order and the bound, so a lookup only hashes
 * its token and scans at most 64 entries. An unreadable or non-array file leaves the list empty.
 */
#include "link/pair_store.h"

#include "platform/core/files.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace {

bool isDigest(const QString& entry) {
  // \A and \z tie the match to the whole string; $ would also accept a trailing newline.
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
  // A single non-string entry rejects the whole file before anything is kept.
  for (const auto& entry : entries)
    if (!entry.isString()) return;
  bool clearText = false;
  for (const auto& entry : entries) {
    const QString text = entry.toString();
    clearText = clearText || !isDigest(text);
    // Entries run oldest first, so of 70 distinct ones the first 6 drop out.
    keep(isDigest(text) ? text : digest(text));
  }
  // Tokens from an older file must not stay on disk in the clear, nor more
  // of them than the bound.
  if (clearText || std::size_t(entries.size()) > tokens_.size()) write();
}

QString PairStore::digest(const QString& token) {
  return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool PairStore::contains(const QString& token) const {
  return !token.isEmpty() && std::find(tokens_.begin(), tokens_.end(), digest(token)) != tokens_.end();
}

void PairStore::add(const QString& token) {
  keep(digest(token));
  write();
}

void PairStore::keep(const QString& digest) {
  const auto known = std::find(tokens_.begin(), tokens_.end(), digest);
  // A digest added again moves to the newest end, so none is stored twice.
  if (known != tokens_.end()) tokens_.erase(known);
  tokens_.push_back(digest);
  if (tokens_.size() > kMostTokens) tokens_.pop_front();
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
