/*
 * Runs tests that need no windows, setting the module folder before the application exists.
 */
#include "platform/module.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Module::Testing::setFolder(ZANTOVEL_BUILD_MODULES);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
