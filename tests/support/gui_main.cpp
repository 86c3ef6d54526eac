#include "platform/module.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Module::Testing::setFolder(ZANTOVEL_BUILD_MODULES);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
