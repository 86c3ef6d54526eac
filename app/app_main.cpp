#include "app/app_main.h"

AppMain::AppMain() = default;

void AppMain::applicationDidFinishLaunching() {}
