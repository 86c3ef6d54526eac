#pragma once

#include "windows/prompter.h"

// The setup dialogs as the user sees them: a modal form over the active
// window, and a folder chooser in our own dialog (not the desktop's), so its
// texts are ours and it behaves the same on every desktop. Main thread only.
class DialogPrompter final : public Prompter {
public:
  std::optional<QStringList> form(const QString& title, const std::vector<FormField>& fields,
                                  const QString& info) override;
  std::optional<QString> folder() override;
};
