#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class DeskMacro;

// The one model behind the phones' button grids and the shortcut pages, saved
// to "programs.json" after every change; the computer's own id lives in
// "computer.id". The link calls it on its queue, the windows on the main
// thread; one lock guards everything from `paths` on, and every save is
// written while it is held, so the file follows the order of the changes.
class ProgramMap final : public std::enable_shared_from_this<ProgramMap> {
public:
  struct Phone {
    QString name;
    QStringList enabled;
  };
  struct Shortcut {
    QString id;
    QString title;
    QString chord;
    QString symbol;
  };
  struct Deck {
    QString id;
    QString name;
    QString app;
    std::vector<Shortcut> keys;
  };
  struct Button {
    QString id;
    QString title;
  };

  // What the model reaches outside itself; system() gives the real ones.
  struct Actions {
    std::function<bool(const DeskMacro&)> runMacro;
    std::function<bool(const QString& app, const QString& chord)> playChord;
    std::function<bool(const QString& path)> openProgram;
    std::function<std::optional<QString>(const DeskMacro&)> macroPicture;
    std::function<std::optional<QString>(const QString& symbol)> symbolPicture;
    std::function<std::optional<QString>(const QString& path)> programPicture;
    std::function<bool(const QString& symbol)> symbolExists;
    static Actions system();
  };

  // Reads both files of the "Zantovel" data folder; `folder` names the legacy
  // folder whose "programs.json" is copied over once. Never fails.
  explicit ProgramMap(const QString& folder, Actions actions = Actions::system());
  static std::shared_ptr<ProgramMap> create(const QString& folder, Actions actions = Actions::system());

  // Main thread only; called after seen, setGrid and replaceButtons.
  std::function<void()> onButtons;

  const QString& hostID() const { return hostID_; }

  // A random UUID in upper-case text form, as host, page and key ids are made.
  static QString newUuid();

  // Phones. An empty phone id stands for the active phone, the one seen last.
  // At most kMostPhones phones are kept (a file from before may hold more);
  // a further phone is served with the global list and neither stored nor
  // made the active one, so no phone can make the file grow without bound.
  static constexpr std::size_t kMostPhones = 32;
  void seen(const QString& id, const QString& name);
  QString phoneTitle() const;

  // The active phone's buttons and the grid.
  QStringList selection() const;
  bool isEnabled(const QString& id) const;
  void setEnabled(const QString& id, bool on);
  void move(const QString& id, const QString& before);
  std::pair<int, int> grid() const;
  void setGrid(int columns, int rows);
  void replaceButtons(const QJsonArray& items);

  // Shortcut pages.
  std::vector<Deck> shortcutDecks() const;
  QString addDeck(const QString& name, const QString& app);
  void removeDeck(const QString& id);
  void addShortcut(const QString& deck, const QString& title, const QString& chord, const QString& symbol);
  void setSymbol(const QString& deck, const QString& id, const QString& symbol);
  void removeShortcut(const QString& deck, const QString& id);

  // Runs a pressed item when it is offered to the pressing phone. Main thread.
  bool launch(const QString& id, const QString& phone);

  // The "programs" message and its picture messages, one picture each.
  QJsonObject orderMessage(const QString& phone);
  std::optional<QJsonObject> nextIconMessage(const QString& phone);
  void forgetIcons(const QString& phone);
  void revokeLastIcon(const QString& phone);

private:
  struct Entry;  // one entry of the "programs" message

  void load(const QJsonObject& root);
  void saveLocked();
  QJsonObject snapshotLocked() const;
  void postButtons();
  QString resolveLocked(const QString& phone) const;
  // Lets go of the picture marks of phones that are not kept, but for
  // `phone`'s, once there are as many of them as phones kept.
  void boundMarksLocked(const QString& phone);
  const QStringList& listLocked(const QString& phone) const;
  QStringList& listLocked(const QString& phone);
  // A copy of listLocked's that shares no array with it.
  QStringList ownListLocked(const QString& phone) const;
  QString path(const QString& id) const;
  QString testedSymbol(const QString& symbol) const;
  std::vector<Entry> entries(const QStringList& list, const std::vector<Deck>& decks) const;
  QJsonObject payload(const QString& phone, const QString& iconPath, const std::optional<QString>& iconData);
  std::optional<QString> picture(const Entry& entry) const;
  static QStringList unique(const QStringList& list);
  static void edit(QStringList& list, const QString& id, bool on);
  static void shift(QStringList& list, const QString& id, const QString& target);

  const Actions actions_;
  QString hostID_;
  QString url_;
  mutable std::mutex lock_;
  QHash<QString, QString> paths_;
  QStringList enabled_;
  std::map<QString, Phone> phones_;
  QString active_;
  std::vector<Button> buttons_;
  std::vector<Deck> decks_;
  int gridColumns_ = 2;
  int gridRows_ = 3;
  QHash<QString, QSet<QString>> sentIcons_;
  QHash<QString, QString> lastMarked_;
};
