#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;

// The language submenu of the status menu: titled "Sprache" in the effective
// language, one checkable entry per choice with its id as the action's data,
// the stored choice checked. `choose` gets the triggered entry and runs only
// while `receiver` exists. Kept with the status menu (or window) and brought up to
// date with refreshLanguageMenu.
QMenu* languageMenu(QObject* receiver, std::function<void(QAction* sender)> choose,
                    QWidget* parent = nullptr);

// Brings a menu made by languageMenu up to the current choice and language
// while keeping its entries: the title, the "system" entry's text, the mark.
void refreshLanguageMenu(QMenu* menu);
