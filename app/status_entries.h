#pragma once

#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QObject;

// The status menu's contents as one list, from which both the menu and the
// status window are made, so the two always show the same.
struct StatusEntry {
  // A label is a line the menu greys out; a readout is one read off to the
  // phone (the pairing code), drawn in full though it does nothing.
  enum class Kind { label, readout, separator, action, languages };
  enum class Action { none, renew, forget, assignPrograms, showWidgets, access, support, quit };

  Kind kind = Kind::label;
  QString text;  // plain text: a phone's name may hold any character
  bool enabled = false;
  Action action = Action::none;

  bool operator==(const StatusEntry&) const = default;
};

// What the app shell knows of the link.
struct StatusFields {
  QString code;
  int clients = 0;
  QString phoneName;
  bool visible = false;
};

// How the entries act: `run` for the actions, `choose` for a language of the
// submenu (its data is the choice), both only while `receiver` lives.
struct StatusTargets {
  QObject* receiver = nullptr;
  std::function<void(StatusEntry::Action)> run;
  std::function<void(QAction* sender)> choose;
};

namespace StatusEntries {

// The entries in menu order, texts in the chosen language.
std::vector<StatusEntry> build(const StatusFields& fields);

// A menu title: "&" marks a mnemonic there, so it is doubled.
QString menuText(QString text);

// Empties `menu` and fills it with `entries`.
void fill(QMenu* menu, const std::vector<StatusEntry>& entries, const StatusTargets& targets);
// Changes the texts and enabled states of a menu that `fill` made from
// entries of the same kinds, keeping every item; false (nothing changed) when
// the kinds differ.
bool update(QMenu* menu, const std::vector<StatusEntry>& entries);

}  // namespace StatusEntries
