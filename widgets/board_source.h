#pragma once

#include <QJsonObject>

#include <span>

// One source of the widget board. The feed loads it while a widget showing it
// is placed, no more often than its age allows, and adds its keys to every
// "board" message. Every member runs on the feed's queue (and show() once
// in the feed's constructor, before the queue has run anything).
class BoardSource {
public:
  virtual ~BoardSource() = default;

  // The widget kind ids that show this source.
  virtual std::span<const char* const> kinds() const = 0;
  // Seconds its values stay current.
  virtual double age() const = 0;
  virtual void load() = 0;
  // Whether load() reads a credential: it loads again once one the board
  // asked for is unlocked.
  virtual bool readsCredentials() const { return false; }
  // Adds its keys, with their missing texts while nothing is loaded.
  virtual void show(QJsonObject& board) const = 0;
};
