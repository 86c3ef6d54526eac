#pragma once

#include <QString>

#include <optional>

// The user's protected credential store (the desktop's Secret Service, through
// libsecret). One item per account in the default collection, carrying the
// attributes "service" and "account". Calls block the calling thread; lookups
// never ask the user anything, while a store or an unlock may wait for the
// user to answer the store's prompt. Tests derive from it to stand in for the
// store.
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
  // Whether the store holds an item for the account that is locked (as every
  // item of a collection is until the user unlocks it). Asks the user nothing.
  virtual bool locked(const QString& account) const;
  // Whether storing now would have to ask the user: the default collection
  // is locked or missing (the store would prompt to unlock or create it).
  // Asks the user nothing; false when no store answers.
  virtual bool storeAsks() const;

  // How an unlock ended. Only `refused` is the user's answer (the prompt was
  // dismissed); `failed` is a store that could not be asked: no store, a bus
  // error, or the store gone while its prompt was up.
  enum class Unlock { opened, refused, failed };
  // Asks the store to unlock the account's locked items: the store shows its
  // own prompt, and this waits for the user's answer without a limit.
  // `opened` also when nothing was locked; a refusal leaves every item as it
  // was.
  virtual Unlock unlock(const QString& account);

  const QString& service() const { return service_; }

private:
  const QString service_;
};
