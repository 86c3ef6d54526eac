/*
 * Keeps the arguments of each form() call, then takes the next answer from the front of the queue;
 * folder() counts its calls and gives the same preset choice every time.
 */
#pragma once

#include "windows/prompter.h"

#include <deque>

// Answers the setup dialogs from a script and records what they asked.
class ScriptedPrompter final : public Prompter {
public:
  struct Form {
    QString title;
    std::vector<FormField> fields;
    QString info;
  };

  std::optional<QStringList> form(const QString& title, const std::vector<FormField>& fields,
                                  const QString& info) override {
    forms.push_back({title, fields, info});
    if (answers.empty()) return std::nullopt;
    const bool saved = answers.front().has_value();
    const QStringList values = answers.front().value_or(QStringList());
    answers.pop_front();
    if (!saved) return std::nullopt;
    return values;
  }
  std::optional<QString> folder() override {
    ++folders;
    return chosenFolder;
  }

  // An inner nullopt plays a form left without saving and uses up its turn. An empty queue gives
  // the same result.
  std::deque<std::optional<QStringList>> answers;
  std::optional<QString> chosenFolder;
  std::vector<Form> forms;
  int folders = 0;
};
