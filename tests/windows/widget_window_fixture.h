#pragma once

#include "platform/core/files.h"
#include "tests/language/language_fixture.h"
#include "tests/support/spin.h"
#include "widgets/widget_book.h"
#include "windows/widget_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QtTest/QTest>

#include <memory>

// A widget window on a book of its own, with a setup double whose answer the
// test chooses, and a count of the changes it announced.
class WidgetWindowFixture : public LanguageFixture {
protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    store("de");
  }

  void open(const QByteArray& contents) {
    ASSERT_TRUE(Files::writePlain(path(), contents));
    book_ = std::make_unique<WidgetBook>(path());
    window_ = std::make_unique<WidgetWindow>(*book_, [this](const QString& kind) {
      asked_.push_back(kind);
      return answer_;
    });
    window_->onChange = [this] { ++changes_; };
    window_->show();
  }

  QString path() const { return Files::appSupport() + QStringLiteral("/widgets.txt"); }
  QByteArray file() const { return Files::read(path()).value_or("<missing>"); }

  template <class T = QWidget>
  T* child(const QString& name) const {
    return window_->window()->findChild<T*>(name);
  }
  QCheckBox* box(const QString& id) const { return child<QCheckBox>(id); }
  QString pageText() const { return child<QLabel>(QStringLiteral("pageLabel"))->text(); }

  // Clicks a kind's box and waits for the posted tick to be handled.
  void tick(const QString& id, int changesAfter) {
    QCheckBox* target = box(id);
    ASSERT_TRUE(target) << id.toStdString();
    const std::size_t askedBefore = asked_.size();
    const bool turningOn = !target->isChecked();
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(8, target->height() / 2));
    // The list is rebuilt in the same posted task that announces the change.
    ASSERT_TRUE(spinUntil([&] { return changes_ == changesAfter && (!turningOn || asked_.size() > askedBefore); }, 30));
  }

  std::unique_ptr<WidgetBook> book_;
  std::unique_ptr<WidgetWindow> window_;
  std::vector<QString> asked_;
  bool answer_ = true;
  int changes_ = 0;
};
