/*
 * Tests the modal form and folder dialogs by answering them from inside their own event loops. A
 * prompter call blocks until its dialog closes, so each test first hands a callback to the driver,
 * whose timer keeps firing while the call blocks and runs the callback on the dialog once it is
 * visible. The callback records what it sees into locals and presses a button or key; the
 * expectations follow once the call has returned. Buttons are found by their German texts, which
 * is why the fixture stores that language first.
 */
#include "tests/language/language_fixture.h"
#include "tests/support/spin.h"
#include "windows/dialog_prompter.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives the modal dialog once it shows, from the event loop that runs then
// (the dialog's own). When no modal dialog comes in time, or the drive leaves
// it open, the test fails and every open dialog is closed, as is any modal
// one that comes later: nothing waits for ever on a dialog nobody answers.
class ModalDriver {
public:
  // The timer only fires while an event loop runs, which during a test is mostly the dialog's. The
  // slot captures this, so a driver must stay where it was built.
  ModalDriver() {
    poll_.setInterval(10);
    QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
  }
  // Must come before the blocking prompter call. The dialog has 30 seconds to appear, and the
  // whole state is reset so that one driver can serve several dialogs in turn.
  void start(std::function<void(QWidget*)> drive) {
    drive_ = std::move(drive);
    driven_ = nullptr;
    came_ = done_ = false;
    deadline_.setRemainingTime(30000);
    poll_.start();
  }
  // Fails the test when the dialog asked for never came.
  void finish() {
    poll_.stop();
    // An empty callback means nothing was asked for, as on the first call in a test. A dialog that
    // came but was not yet seen to close is fine, since the prompter may return before the next
    // poll. After giving up, done_ keeps the failure from being reported twice.
    if (drive_ && !came_ && !done_) ADD_FAILURE() << "no dialog came";
    drive_ = nullptr;
  }

private:
  // Moves through three states: waiting for a dialog, waiting for the driven one to close, and
  // done. Polling goes on after done, so a further modal dialog fails the test and is closed
  // instead of blocking it.
  void look() {
    QWidget* modal = QApplication::activeModalWidget();
    const bool shown = modal && modal->isVisible();
    if (done_) {
      if (shown) {
        ADD_FAILURE() << "a dialog nobody asked for";
        modal->close();
      }
    } else if (!came_) {
      if (shown) drive(modal);
      else if (deadline_.hasExpired()) giveUp("no dialog came");
    } else if (!driven_ || !driven_->isVisible()) {
      done_ = true;
    } else if (deadline_.hasExpired()) {
      giveUp("the dialog stayed open");
    }
  }

  void drive(QWidget* modal) {
    driven_ = modal;
    // Set before the callback runs, as that may spin the event loop itself; a look from in there
    // would find the dialog already driven. The new deadline gives it 10 seconds to close.
    came_ = true;
    deadline_.setRemainingTime(10000);
    drive_(modal);
  }

  // Fails the test and closes whatever dialog is open, modal or not.
  void giveUp(const char* why) {
    ADD_FAILURE() << why;
    done_ = true;
    // Closing the dialogs ends their event loops, so the blocked prompter call returns and the
    // test can go on to its failing end.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(window) && window->isVisible()) window->close();
  }

  std::function<void(QWidget*)> drive_;
  QPointer<QWidget> driven_;
  bool came_ = false;
  bool done_ = false;
  QDeadlineTimer deadline_;
  QTimer poll_;
};

// Needs the exact text and a visible button; null when there is none, so callers check before
// clicking.
QPushButton* button(QWidget* dialog, const QString& text) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == text && b->isVisible()) return b;
  return nullptr;
}

class DialogPrompterTest : public LanguageFixture {
protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    store("de");
  }
  void TearDown() override {
    // Reports a last dialog that never came, while the fixture is still set up.
    driver_.finish();
    LanguageFixture::TearDown();
  }
  // Drives the next dialog; the one asked for before must have come.
  void whenModal(std::function<void(QWidget*)> drive) {
    // Checks the earlier request first, because starting again overwrites the state that tells
    // whether its dialog came.
    driver_.finish();
    driver_.start(std::move(drive));
  }
  ModalDriver driver_;
  // Label, initial value and whether the entry is masked. The padded value is replaced in the test
  // with another padded one, " neu\t", which must come back as "neu"; the second is left alone and
  // returned as given.
  const std::vector<FormField> fields{{"Client-ID", "  alt ", false}, {"Client-Geheimnis", "geheim", true}};
  DialogPrompter prompter;
};

TEST_F(DialogPrompterTest, TheFormShowsItsFieldsAndSaveAnswersTheTrimmedValues) {
  QStringList labels;
  QList<QLineEdit*> entries;
  bool saveIsDefault = false;
  whenModal([&](QWidget* dialog) {
    for (const QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
    entries = dialog->findChildren<QLineEdit*>();
    QPushButton* save = button(dialog, "Speichern");
    saveIsDefault = save && save->isDefault();
    // The size check keeps the index valid if the form has other entries than expected; the
    // comparisons after the call then fail instead.
    if (entries.size() == 2) entries[0]->setText(" neu\t");
    if (save) QTest::mouseClick(save, Qt::LeftButton);
  });
  const auto values = prompter.form("Discord Anmeldung", fields, "Die Discord-App muss laufen.");
  ASSERT_TRUE(values);
  EXPECT_EQ(*values, (QStringList{"neu", "geheim"}));
  EXPECT_EQ(labels, (QStringList{"Discord Anmeldung", "Die Discord-App muss laufen.", "Client-ID", "Client-Geheimnis"}));
  EXPECT_TRUE(saveIsDefault);
}

TEST_F(DialogPrompterTest, SecretsAreMaskedAndTheFieldsHaveTheirSize) {
  std::vector<QLineEdit::EchoMode> modes;
  std::vector<QSize> sizes;
  QStringList labels;
  whenModal([&](QWidget* dialog) {
    for (const QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
    for (const QLineEdit* entry : dialog->findChildren<QLineEdit*>()) {
      modes.push_back(entry->echoMode());
      sizes.push_back(entry->size());
    }
    // Return presses the default button.
    QTest::keyClick(dialog->findChildren<QLineEdit*>().front(), Qt::Key_Return);
  });
  const auto values = prompter.form("Steam Anmeldung", {{"Steam-Schlüssel", "k", true}, {"Steam-Profil", "a", false}},
                                    QString());
  ASSERT_TRUE(values);
  EXPECT_EQ(*values, (QStringList{"k", "a"}));
  EXPECT_EQ(modes, (std::vector<QLineEdit::EchoMode>{QLineEdit::Password, QLineEdit::Normal}));
  EXPECT_EQ(sizes, (std::vector<QSize>{QSize(300, 24), QSize(300, 24)}));
  // No information line without an information text.
  EXPECT_EQ(labels, (QStringList{"Steam Anmeldung", "Steam-Schlüssel", "Steam-Profil"}));
}

TEST_F(DialogPrompterTest, EscapeAndCancelAnswerNothing) {
  whenModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  EXPECT_FALSE(prompter.form("Ort", {{"Stadt", "Berlin", false}}, QString()));
  whenModal([](QWidget* dialog) {
    // Without the button nothing is clicked, and the driver fails the test and closes the dialog
    // once its time is up.
    if (QPushButton* cancel = button(dialog, "Abbrechen")) QTest::mouseClick(cancel, Qt::LeftButton);
  });
  EXPECT_FALSE(prompter.form("Ort", {{"Stadt", "Berlin", false}}, QString()));
}

TEST_F(DialogPrompterTest, TheFolderDialogChoosesOneFolderWithOurTexts) {
  QTemporaryDir photos;
  ASSERT_TRUE(photos.isValid());
  QString title, accept, reject;
  bool directories = false;
  whenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    // Another kind of dialog is closed at once; the title and the chosen folder then fail the
    // expectations below.
    if (!dialog) return modal->close();
    title = dialog->windowTitle();
    accept = dialog->labelText(QFileDialog::Accept);
    reject = dialog->labelText(QFileDialog::Reject);
    directories = dialog->fileMode() == QFileDialog::Directory && dialog->testOption(QFileDialog::ShowDirsOnly);
    dialog->setDirectory(photos.path());
    dialog->selectFile(photos.path());
    if (QPushButton* save = button(dialog, "Speichern")) {
      // The button may only become enabled once the dialog has taken in the selection, and a click
      // on a disabled button does nothing.
      spinUntil([&] { return save->isEnabled(); }, 10);
      QTest::mouseClick(save, Qt::LeftButton);
    }
    // Both returns must have one type for the lambda to compile, and close() gives a bool; the
    // driver's void callback drops the value.
    return true;
  });
  const auto chosen = prompter.folder();
  EXPECT_EQ(title, "Ordner für den Fotorahmen");
  EXPECT_EQ(accept, "Speichern");
  EXPECT_EQ(reject, "Abbrechen");
  EXPECT_TRUE(directories);
  ASSERT_TRUE(chosen);
  // Resolves symbolic links on both sides, since the temporary directory may be reached through
  // one.
  EXPECT_EQ(QFileInfo(*chosen).canonicalFilePath(), QFileInfo(photos.path()).canonicalFilePath());

  // Cancelling and closing both reject the dialog, so either way no folder is answered.
  whenModal([](QWidget* modal) {
    if (QPushButton* cancel = button(modal, "Abbrechen")) QTest::mouseClick(cancel, Qt::LeftButton);
    else modal->close();
  });
  EXPECT_FALSE(prompter.folder());
}

}  // namespace
