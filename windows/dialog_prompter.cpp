/*
 * Builds each dialog on the stack, runs it modally and returns its result once the user closes it.
 * In both methods an empty optional means the user backed out, while a value means they confirmed.
 * form() makes one line edit per field and reads them all after the dialog is accepted; folder()
 * configures Qt's file dialog to choose a single directory.
 */
#include "windows/dialog_prompter.h"

#include "language/tongue.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows markup characters as they are: a text with "<b>" in it is not taken for rich text.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

}  // namespace

std::optional<QStringList> DialogPrompter::form(const QString& title, const std::vector<FormField>& fields,
                                                const QString& info) {
  // With no active window the parent is null and the dialog stands alone. The widgets created
  // below belong to the dialog and go when it leaves scope.
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(title);
  auto* stack = new QVBoxLayout(&dialog);
  stack->setSpacing(6);
  QLabel* heading = plainLabel(title, &dialog);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  stack->addWidget(heading);
  if (!info.isEmpty()) {
    QLabel* note = plainLabel(info, &dialog);
    note->setWordWrap(true);
    note->setFixedWidth(300);
    stack->addWidget(note);
  }
  // Kept in the order of the fields, so value i of the result answers field i.
  std::vector<QLineEdit*> entries;
  for (const FormField& field : fields) {
    stack->addWidget(plainLabel(field.label, &dialog), 0, Qt::AlignLeft);
    auto* entry = new QLineEdit(field.value, &dialog);
    // The visible label is a separate widget with no link to the entry, so a screen reader gets
    // its text from here.
    entry->setAccessibleName(field.label);
    entry->setFixedSize(300, 24);
    // Password mode masks the text and refuses copying it out.
    if (field.secret) entry->setEchoMode(QLineEdit::Password);
    stack->addWidget(entry, 0, Qt::AlignLeft);
    entries.push_back(entry);
  }
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* save = buttons->addButton(L(QStringLiteral("Speichern"), QStringLiteral("Save")),
                                         QDialogButtonBox::AcceptRole);
  buttons->addButton(L(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
  // Lets Enter in a line edit save the form.
  save->setDefault(true);
  save->setAutoDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  stack->addWidget(buttons);

  // Escape and the window's close button end here too. A form saved with empty entries still
  // returns a list, with an empty string for each of them.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QStringList values;
  // Spaces at both ends go, those inside stay: "  a b " becomes "a b". This holds for secret
  // fields as well.
  for (const QLineEdit* entry : entries) values << entry->text().trimmed();
  return values;
}

std::optional<QString> DialogPrompter::folder() {
  QFileDialog dialog(QApplication::activeWindow(),
                     L(QStringLiteral("Ordner für den Fotorahmen"), QStringLiteral("Folder for the photo frame")));
  // Set before the other properties, because it decides which kind of dialog they apply to; the
  // button texts below rely on Qt's own one.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setLabelText(QFileDialog::Accept, L(QStringLiteral("Speichern"), QStringLiteral("Save")));
  dialog.setLabelText(QFileDialog::Reject, L(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  // A confirmed choice without exactly one usable path counts as cancelled, so the caller never
  // receives an empty folder.
  if (chosen.size() != 1 || chosen.front().isEmpty()) return std::nullopt;
  return chosen.front();
}
