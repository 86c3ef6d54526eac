#pragma once

#include "language/tongue.h"
#include "programs/program_catalog.h"
#include "programs/program_map.h"
#include "tests/programs/xdg_fixture.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// The fixture desktop for the settings windows: the fixture XDG tree and
// icon theme, German as the desktop's language, and a program model of its
// own in the fixture's data folder.
class WindowFixture : public testing::Test {
protected:
  void SetUp() override {
    Tongue::setLanguageSource([] { return QStringList{QStringLiteral("de-DE")}; });
    map = ProgramMap::create(QStringLiteral("ZantovelBluetooth"));
  }
  void TearDown() override { Tongue::setLanguageSource(nullptr); }

  // The path of an installed program by its name.
  static QString app(const QString& name) {
    for (const InstalledProgram& p : ProgramCatalog::installed()) {
      if (p.name == name) return p.path;
    }
    ADD_FAILURE() << "no program " << name.toStdString();
    return {};
  }
  // More programs, named "Extra 01" … in the fixture's home.
  void addPrograms(int count) const {
    for (int i = 1; i <= count; ++i)
      ASSERT_TRUE(xdg.addProgram(QStringLiteral("extra-%1.desktop").arg(i),
                                 QStringLiteral("Extra %1").arg(i, 2, 10, QLatin1Char('0'))));
  }

  XdgFixture xdg;
  std::shared_ptr<ProgramMap> map;
};
