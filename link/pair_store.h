#pragma once

#include <QString>

#include <set>

// The pairing tokens issued to phones, kept across runs in "tokens.json" as
// SHA-256 digests only. Created on the main thread before the link exists,
// then used on the link's queue alone.
class PairStore final {
public:
  PairStore();

  // False for an empty token.
  bool contains(const QString& token) const;
  void add(const QString& token);
  void removeAll();

  // 64 lower-case hexadecimal characters.
  static QString digest(const QString& token);

private:
  void write() const;

  QString url_;
  std::set<QString> tokens_;
};
