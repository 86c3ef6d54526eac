#pragma once

#include <QString>

#include <deque>

// The pairing tokens issued to phones, kept across runs in "tokens.json" as
// SHA-256 digests only, in the order they were issued. At most kMostTokens
// are kept: the code stays valid after a pairing, so a phone that knows it
// could otherwise make tokens without end; beyond the bound the oldest token
// gives way. Created on the main thread before the link exists, then used on
// the link's queue alone.
class PairStore final {
public:
  static constexpr std::size_t kMostTokens = 64;

  PairStore();

  // False for an empty token.
  bool contains(const QString& token) const;
  void add(const QString& token);
  void removeAll();

  // 64 lower-case hexadecimal characters.
  static QString digest(const QString& token);

private:
  // Takes a digest in as the newest, letting the oldest go beyond the bound.
  void keep(const QString& digest);
  void write() const;

  QString url_;
  std::deque<QString> tokens_;  // digests, oldest first
};
