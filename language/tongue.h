#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The interface language: the user's choice, kept in "language.txt" and
// looked at afresh at every lookup (read again only when it changed), so
// lookups may run on any thread and a new choice takes effect everywhere at
// the next one.
namespace Tongue {

struct Choice {
  QString id;
  QString name;  // the language's own name; "system" is shown translated instead
};

// The 14 entries of the language menu, in menu order: "system" and the 13
// supported languages.
const std::vector<Choice>& choices();

// The stored choice: always one of the 14 ids ("system" when the file is
// missing, unreadable or holds anything else).
QString code();
// Stores `id` unchanged; a failure leaves the previous choice in effect.
void setCode(const QString& id);

// The effective language: one of the 13 supported codes. "system" follows the
// desktop's first preferred language; a language we do not have gives German.
QString resolved();

// `german` in the effective language; a text without an entry stays German.
QString t(const QString& german);
// The same, with every "%@" of the result replaced by `argument`.
QString t(const QString& german, const QString& argument);

// Where the desktop's preferred languages come from (first is preferred).
// The default asks QLocale for its UI languages; nullptr restores it.
using LanguageSource = QStringList (*)();
void setLanguageSource(LanguageSource source);

}  // namespace Tongue

// `german` in the effective language. `english` only documents the call site.
QString L(const QString& german, const QString& english);
// `german` in the effective language with every "%@" replaced by `argument`,
// literally: the argument may come from a phone, so it is never a format.
QString F(const QString& german, const QString& argument);
