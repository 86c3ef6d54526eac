#pragma once

#include <QString>

#include <optional>

// The user's protected credential store (the desktop's Secret Service, through
// libsecret). One item per account in the default collection, carrying the
// attributes "service" and "account". Calls block the calling thread; lookups
// never ask the user anything, while a store may wait for the user to unlock
// the collection. Tests derive from it to stand in for the store.
class Credentials {
public:
  inline static const QString kService = QStringLiteral("Zantovel");

  explicit Credentials(QString service = kService);
  virtual ~Credentials();
  Credentials(const Credentials&) = delete;
  Credentials& operator=(const Credentials&) = delete;

  // The value of the account's item. None when there is no item, when the
  // item or the store is locked, or when no store answers.
  virtual std::optional<QString> find(const QString& account) const;
  // Replaces the account's item; an empty value removes it. False when the
  // store refused or cannot be reached.
  virtual bool store(const QString& account, const QString& value);

  const QString& service() const { return service_; }

private:
  const QString service_;
};
