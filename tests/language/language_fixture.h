/*
 * SetUp redirects the data folder and Tongue's language source, and TearDown restores the variable
 * and passes the source a null.
 */
#pragma once

#include "language/tongue.h"
#include "platform/core/files.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Gives each test its own data folder and a desktop whose preferred
// languages the test chooses.
class LanguageFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // qgetenv gives an empty array for an unset variable too, so whether it was set is kept apart.
    hadHome_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    savedHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
    desktop() = QStringList{QStringLiteral("de-DE")};
    Tongue::setLanguageSource([] { return desktop(); });
  }

  void TearDown() override {
    Tongue::setLanguageSource(nullptr);
    if (hadHome_)
      qputenv("XDG_DATA_HOME", savedHome_);
    else
      qunsetenv("XDG_DATA_HOME");
  }

  // Static because the source's lambda captures nothing; SetUp refills it, so one test's list does
  // not reach the next.
  static QStringList& desktop() {
    static QStringList languages;
    return languages;
  }

  static void store(const QByteArray& bytes) {
    ASSERT_TRUE(Files::writePlain(Files::mainFile(QStringLiteral("language.txt")), bytes));
  }

 private:
  QTemporaryDir dir_;
  bool hadHome_ = false;
  QByteArray savedHome_;
};
