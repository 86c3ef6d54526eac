#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One entry field of a setup form: its label, the value it starts with and
// whether it holds a secret (masked, not copyable).
struct FormField {
  QString label;
  QString value;
  bool secret = false;
};

// Asks the user for the settings of a data source. DialogPrompter is the real
// one; tests script their own.
class Prompter {
public:
  virtual ~Prompter() = default;
  // The values in field order after Save, trimmed; none after Cancel.
  virtual std::optional<QStringList> form(const QString& title, const std::vector<FormField>& fields,
                                          const QString& info) = 0;
  // The chosen folder's absolute path; none when the user cancels.
  virtual std::optional<QString> folder() = 0;
};
