#pragma once

#include "windows/prompter.h"

#include <QString>

#include <functional>

class WidgetSetup;

// Runs the data-source setup of a widget kind before the widget window places
// it: asks for the setting in a modal dialog and stores it, or starts the
// audio capture. Main thread only.
namespace WidgetAccess {

// Everything the setup reaches outside itself.
struct Hands {
  Prompter& prompter;
  // The data-source settings: "" for a missing key; write answers false when
  // a credential did not reach the protected store.
  std::function<QString(const QString& key)> read;
  std::function<bool(const QString& key, const QString& value)> write;
  // Asks the Discord link to connect again with the new application.
  std::function<void()> kickDiscord;
  // Starts the system-audio capture.
  std::function<void()> startBars;
};

// True: place the widget. False: the user cancelled, left a value empty, or a
// credential could not be stored; nothing is placed.
bool prepare(const QString& kind, const Hands& hands);
// The settings' hands on `setup`, without the Discord link and the capture: a
// credential is unlocked (the store's own prompt) before its form shows it,
// and stored, while the main thread goes on serving everything but user
// input; the form goes on once the store answered. Not from inside a Main
// task.
Hands hands(Prompter& prompter, WidgetSetup& setup);
// The same with the real dialogs, settings, Discord link and audio capture.
bool prepare(const QString& kind);

}  // namespace WidgetAccess
