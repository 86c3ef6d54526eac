/*
 * Checks the model that decides which programs, macros and shortcut keys a phone is offered, how
 * that state is stored, and what is launched or sent from it. A test typically writes
 * programs.json, creates a ProgramMap with recording actions, edits or queries it, and compares
 * the answers with the saved file and the ran and drawn lists. Creating a second map over the same
 * folder stands for a restart. Picture messages depend on earlier calls, since nextIconMessage
 * marks what it hands out for a phone and revokeLastIcon, forgetIcons and setSymbol change what is
 * due next. Callbacks are counted after flushMain, because they are posted to the main queue.
 */
#include "programs/program_map.h"

#include "platform/core/files.h"
#include "platform/core/main_queue.h"
#include "tests/programs/xdg_fixture.h"
#include "tests/support/spin.h"
#include "typing/desk_macro.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Main-thread tasks run in order: once this one has run, every callback
// posted before it has too.
void flushMain() {
  bool done = false;
  Main::async([&done] { done = true; });
  // An ASSERT in a helper returns from the helper only; the calling test carries on and fails at
  // its own checks.
  ASSERT_TRUE(spinUntil([&done] { return done; }));
}

// The model over a private data folder, with the desk macros, chords and
// pictures recorded instead of run or drawn.
class ProgramMapTest : public testing::Test {
protected:
  QString dataFile(const QString& name) const { return xdg_.home() + "/Zantovel/" + name; }
  // The folder name is the one make() passes to create, which is how the model finds the older
  // file.
  QString legacyFile() const { return xdg_.home() + "/ZantovelBluetooth/programs.json"; }

  static void write(const QString& path, const QByteArray& bytes) {
    // QFile does not create folders, so the parent has to exist before the open.
    QDir().mkpath(QFileInfo(path).path());
    // The file is closed when this object goes out of scope, so the bytes are on disk before a
    // model reads them.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  void writePrograms(const QJsonObject& o) { write(dataFile("programs.json"), QJsonDocument(o).toJson()); }
  // A missing file and one that does not parse both give an empty object, so tests about whether
  // anything was saved ask QFile::exists instead.
  QJsonObject saved() const {
    QFile f(dataFile("programs.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
  }

  // Starts from the system actions and replaces the ones for macros, chords and pictures. Opening
  // a program stays real, which is why those tests look for files left by the started program. The
  // lambdas hold a pointer to the fixture, so a map must not be used after it.
  ProgramMap::Actions actions() {
    ProgramMap::Actions a = ProgramMap::Actions::system();
    a.runMacro = [this](const DeskMacro& m) {
      // Logs the id alone, while chords are logged with the app and the chord, so one list can
      // tell both kinds apart.
      ran << m.id();
      return true;
    };
    a.playChord = [this](const QString& app, const QString& chord) {
      ran << "chord " + app + " " + chord;
      return true;
    };
    a.macroPicture = [this](const DeskMacro& m) { return pictureOf(m.id()); };
    a.symbolPicture = [this](const QString& s) { return pictureOf("symbol " + s); };
    a.programPicture = [this](const QString& p) { return pictureOf("app " + p); };
    return a;
  }
  // The request is logged before it may be refused, so drawn also shows failed attempts. The
  // returned text names its source, for example "pic symbol go-next", which lets a test tell which
  // picture a message carries.
  std::optional<QString> pictureOf(const QString& what) {
    drawn << what;
    if (noPicture.contains(what)) return std::nullopt;
    return "pic " + what;
  }
  // Each call loads the folder afresh, so a second map sees what was saved and nothing held only
  // in the first one's memory.
  std::shared_ptr<ProgramMap> make() { return ProgramMap::create("ZantovelBluetooth", actions()); }

  XdgFixture xdg_;
  // A test fills noPicture with names as pictureOf receives them, such as a bare macro id or "app
  // " and a path, to make those pictures fail.
  QStringList ran, drawn, noPicture;
};

QJsonObject deck(const QString& id, const QString& name, const QString& app, const QJsonArray& keys) {
  return {{"id", id}, {"name", name}, {"app", app}, {"keys", keys}};
}
QJsonObject key(const QString& id, const QString& title, const QString& chord, const QString& symbol = "") {
  return {{"id", id}, {"title", title}, {"chord", chord}, {"symbol", symbol}};
}
QStringList ids(const QJsonObject& message) {
  QStringList out;
  for (const QJsonValue& v : message.value("items").toArray()) out << v.toObject().value("id").toString();
  return out;
}
// Joins the pictures of all items, so a match with one expected picture also proves that no other
// item carried one.
QString iconOf(const QJsonObject& message) {
  QString found;
  for (const QJsonValue& v : message.value("items").toArray()) {
    if (v.toObject().contains("icon")) found += v.toObject().value("icon").toString();
  }
  return found;
}

// The ids come from DeskMacro itself, so these tests do not depend on how it spells them.
const QString kVolumeUp = DeskMacro(DeskMacro::volumeUp).id();
const QString kMute = DeskMacro(DeskMacro::mute).id();

// --- files -------------------------------------------------------------------

TEST_F(ProgramMapTest, WithoutFilesTheModelStartsEmptyWithANewHostId) {
  const auto map = make();
  // A UUID without braces has 32 hex digits and 4 hyphens; with braces it would be 38 characters.
  EXPECT_EQ(map->hostID().size(), 36);
  EXPECT_EQ(map->hostID(), map->hostID().toUpper());
  EXPECT_FALSE(QUuid::fromString(map->hostID()).isNull());
  QFile id(dataFile("computer.id"));
  ASSERT_TRUE(id.open(QIODevice::ReadOnly));
  EXPECT_EQ(id.readAll(), map->hostID().toUtf8());
  EXPECT_EQ(map->grid(), std::make_pair(2, 3));
  EXPECT_TRUE(map->selection().isEmpty());
  EXPECT_TRUE(map->shortcutDecks().empty());
  EXPECT_EQ(map->phoneTitle(), "");
  // Creating a model writes the id file but not the programs file, which waits for a first change.
  EXPECT_FALSE(QFile::exists(dataFile("programs.json")));
  // The second model has to read the stored id instead of making another one.
  EXPECT_EQ(make()->hostID(), map->hostID());
}

TEST_F(ProgramMapTest, HostIdsAreReadTrimmedAndReplacedOnlyWhenUnusable) {
  write(dataFile("computer.id"), "  my computer \n");
  EXPECT_EQ(make()->hostID(), "my computer");
  QFile f(dataFile("computer.id"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Trimming happens in memory; a usable id file keeps its bytes.
  EXPECT_EQ(f.readAll(), "  my computer \n");
  // The loop opens the same object again, and opening a QFile that is still open fails.
  f.close();
  // The first is empty once trimmed and the second is not valid UTF-8. Both get a new id, which is
  // written back.
  for (const QByteArray& bad : {QByteArray(" \n\t"), QByteArray("\xff\xfe")}) {
    write(dataFile("computer.id"), bad);
    const QString id = make()->hostID();
    EXPECT_EQ(id.size(), 36);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), id.toUtf8());
    f.close();
  }
}

TEST_F(ProgramMapTest, TheLegacyFileIsCopiedOnce) {
  write(legacyFile(), R"({"enabled": ["/a"]})");
  EXPECT_EQ(make()->selection(), QStringList({"/a"}));
  EXPECT_TRUE(QFile::exists(dataFile("programs.json")));
  // The model now has its own file, so a later change to the old one is ignored. The old file is
  // left in place.
  write(legacyFile(), R"({"enabled": ["/b"]})");
  EXPECT_EQ(make()->selection(), QStringList({"/a"}));
  EXPECT_TRUE(QFile::exists(legacyFile()));
}

TEST_F(ProgramMapTest, UnreadableFilesGiveTheStartValues) {
  // A top-level array or string is treated like broken text: the model starts with its defaults
  // instead of failing.
  for (const QByteArray& text : {QByteArray("{not json"), QByteArray("[1, 2]"), QByteArray("\"text\"")}) {
    write(dataFile("programs.json"), text);
    const auto map = make();
    EXPECT_EQ(map->grid(), std::make_pair(2, 3)) << text.constData();
    EXPECT_TRUE(map->selection().isEmpty());
  }
}

TEST_F(ProgramMapTest, GridIsTakenOnlyAsAValidPair) {
  // Columns run from 2 to 4 and rows from 2 to 5, and fractions are cut off, so 3.9 counts as 3.
  // One bad, missing or non-numeric half discards the pair: 3 columns with 1 row gives 2 by 3, not
  // 3 by 3.
  const struct {
    QJsonObject file;
    std::pair<int, int> grid;
  } cases[] = {
      {{{"columns", 4}, {"rows", 5}}, {4, 5}},
      {{{"columns", 3.9}, {"rows", 2}}, {3, 2}},
      {{{"columns", 5}, {"rows", 3}}, {2, 3}},
      {{{"columns", 3}}, {2, 3}},
      {{{"columns", 3}, {"rows", 1}}, {2, 3}},
      {{{"columns", "3"}, {"rows", "3"}}, {2, 3}},
  };
  for (const auto& c : cases) {
    writePrograms(c.file);
    EXPECT_EQ(make()->grid(), c.grid) << QJsonDocument(c.file).toJson().constData();
  }
}

TEST_F(ProgramMapTest, ListsLoseDuplicatesAndWrongTypesFallBack) {
  writePrograms({{"enabled", QJsonArray{"/a", "/b", "/a", "/c"}}});
  EXPECT_EQ(make()->selection(), QStringList({"/a", "/b", "/c"}));
  // One entry of the wrong type costs the whole list, not just that entry.
  writePrograms({{"enabled", QJsonArray{"/a", 3}}});
  EXPECT_TRUE(make()->selection().isEmpty());

  // A phone that is not an object is dropped. One with a bad list is kept with an empty list, so
  // p3 remains and p2 does not. Stored names are not trimmed.
  writePrograms({{"active", "p1"},
                 {"phones", QJsonObject{{"p1", QJsonObject{{"name", "  Pixel "}, {"enabled", QJsonArray{"/x", "/x", "/y"}}}},
                                        {"p2", "not an object"},
                                        {"p3", QJsonObject{{"enabled", QJsonArray{"/z", false}}}}}}});
  auto map = make();
  EXPECT_EQ(map->phoneTitle(), "  Pixel ");
  EXPECT_EQ(map->selection(), QStringList({"/x", "/y"}));
  // Makes p3 the active phone and saves, so the file then shows which phones survived loading.
  map->seen("p3", "");
  EXPECT_TRUE(map->selection().isEmpty());
  EXPECT_EQ(map->phoneTitle(), "");
  const QJsonObject phones = saved().value("phones").toObject();
  EXPECT_EQ(phones.keys(), QStringList({"p1", "p3"}));
}

TEST_F(ProgramMapTest, PagesAndKeysThatBreakARuleAreDropped) {
  // A key needs an id, a title that is not blank and a chord that parses; an unknown symbol is
  // merely cleared. A page needs a name and an app, but an empty or unusable key list leaves it in
  // place without keys. That keeps d1 with k1 and k4, then d4 and d5.
  writePrograms({{"decks", QJsonArray{
      deck("d1", "  Work \n", "/app", QJsonArray{
          key("k1", " Copy ", "command+c", "go-next"),
          key("k2", "Bad", "command+nosuchkey"),
          key("k3", "  ", "command+v"),
          key("", "No id", "command+v"),
          key("k4", "Symbol gone", "shift+command+k", "no-such-symbol"),
          "not an object"}),
      deck("d2", "No app", "", QJsonArray{}),
      deck("d3", "   ", "/app", QJsonArray{}),
      deck("d4", "No keys", "/app", QJsonArray{}),
      QJsonObject{{"id", "d5"}, {"name", "Keys not a list"}, {"app", "/app"}, {"keys", "x"}},
      7}}});
  const auto decks = make()->shortcutDecks();
  ASSERT_EQ(decks.size(), 3u);
  EXPECT_EQ(decks[0].name, "Work");
  ASSERT_EQ(decks[0].keys.size(), 2u);
  EXPECT_EQ(decks[0].keys[0].title, "Copy");
  EXPECT_EQ(decks[0].keys[0].symbol, "go-next");
  EXPECT_EQ(decks[0].keys[1].chord, "shift+command+k");  // as read, not rewritten
  EXPECT_EQ(decks[0].keys[1].symbol, "");
  EXPECT_EQ(decks[1].id, "d4");
  EXPECT_EQ(decks[2].id, "d5");
  EXPECT_TRUE(decks[2].keys.empty());
}

TEST_F(ProgramMapTest, EverySaveWritesTheWholeStateAndLoadsBack) {
  // The string mapping is carried through to the next save, while the number under paths and the
  // unknown field are lost with it.
  writePrograms({{"paths", QJsonObject{{"legacy", "/old/app"}, {"bad", 1}}}, {"unknown", "dropped"}});
  auto map = make();
  map->seen("p1", "Pixel");
  // With p1 active this edits the list of p1, not the global one, as the saved phone object shows.
  map->setEnabled("/a", true);
  map->setGrid(4, 2);
  const QString d = map->addDeck("Work", "/app");
  map->addShortcut(d, "Copy", "command+c", "go-next");
  const QJsonObject file = saved();
  EXPECT_EQ(file.keys(), QStringList({"active", "columns", "decks", "enabled", "paths", "phones", "rows"}));
  EXPECT_EQ(file.value("paths").toObject(), QJsonObject({{"legacy", "/old/app"}}));
  EXPECT_EQ(file.value("phones").toObject().value("p1").toObject(),
            QJsonObject({{"name", "Pixel"}, {"enabled", QJsonArray{"/a"}}}));

  auto again = make();
  EXPECT_EQ(again->selection(), QStringList({"/a"}));
  EXPECT_EQ(again->phoneTitle(), "Pixel");
  EXPECT_EQ(again->grid(), std::make_pair(4, 2));
  ASSERT_EQ(again->shortcutDecks().size(), 1u);
  EXPECT_EQ(again->shortcutDecks()[0].keys[0].symbol, "go-next");
  // Saving from the reloaded model must give the same content, so nothing was lost on the way in.
  again->setGrid(4, 2);
  EXPECT_EQ(saved(), file);
}

// --- phones --------------------------------------------------------------------

TEST_F(ProgramMapTest, TheFirstPhoneTakesTheGlobalList) {
  writePrograms({{"enabled", QJsonArray{"/a"}}});
  auto map = make();
  int calls = 0;
  map->onButtons = [&] { ++calls; };
  // Ids are trimmed, so this is the same phone as the plain p1 seen later.
  map->seen("  p1 ", "Pixel");
  EXPECT_EQ(map->selection(), QStringList({"/a"}));
  // The global list is moved to the first phone, not copied, which is why the second phone starts
  // with nothing.
  EXPECT_EQ(saved().value("enabled").toArray(), QJsonArray());
  map->seen("p2", "Tablet");
  EXPECT_TRUE(map->selection().isEmpty());
  EXPECT_EQ(map->phoneTitle(), "Tablet");
  // An empty name keeps the stored one, so the title is Pixel again.
  map->seen("p1", "");
  EXPECT_EQ(map->selection(), QStringList({"/a"}));
  EXPECT_EQ(map->phoneTitle(), "Pixel");
  flushMain();
  // One callback for each call to seen, the return of a known phone included.
  EXPECT_EQ(calls, 3);
}

TEST_F(ProgramMapTest, BlankPhoneIdsChangeNothing) {
  auto map = make();
  int calls = 0;
  map->onButtons = [&] { ++calls; };
  // The id is blank once trimmed, so there is no callback, no save and no change of the active
  // phone.
  map->seen(" \n", "Pixel");
  flushMain();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(map->phoneTitle(), "");
  EXPECT_FALSE(QFile::exists(dataFile("programs.json")));
}

// A paired phone may send a new id with every "hello": the phones kept are
// bounded, a further one is served with the global list and changes nothing.
TEST_F(ProgramMapTest, PhonesBeyondTheBoundAreServedWithTheGlobalListAndNotStored) {
  writePrograms({{"enabled", QJsonArray{kMute}}});
  auto map = make();
  // kept-0 takes the global list with the mute macro. The later phones start empty, and the last
  // one seen stays active.
  for (std::size_t i = 0; i < ProgramMap::kMostPhones; ++i) map->seen(QStringLiteral("kept-%1").arg(i), "Phone");
  map->setEnabled(kVolumeUp, true);  // for the last phone kept, the active one
  const QByteArray before = Files::read(dataFile("programs.json")).value_or("missing");
  ASSERT_EQ(saved().value("phones").toObject().size(), qsizetype(ProgramMap::kMostPhones));

  // Phones over the bound must not become active either, so the title and selection checked below
  // still belong to the last kept phone.
  for (int i = 0; i < 5; ++i) map->seen(QStringLiteral("beyond-%1").arg(i), "Other");
  EXPECT_EQ(Files::read(dataFile("programs.json")), before);
  EXPECT_EQ(map->phoneTitle(), "Phone");
  EXPECT_EQ(map->selection(), QStringList{kVolumeUp});
  // The global list went to the first phone; a phone not kept gets it, now empty.
  EXPECT_EQ(ids(map->orderMessage("beyond-1")), QStringList());
  // The macro is in the active phone's list, but the phone that asks decides, and its list is
  // empty.
  EXPECT_FALSE(map->launch(kVolumeUp, "beyond-1"));
  EXPECT_TRUE(map->launch(kVolumeUp, QStringLiteral("kept-%1").arg(ProgramMap::kMostPhones - 1)));

  // A phone already kept is still served and saved as before.
  map->seen("kept-0", "Renamed");
  EXPECT_EQ(saved().value("phones").toObject().value("kept-0").toObject().value("name"), "Renamed");
  EXPECT_EQ(saved().value("active"), "kept-0");
}

// The picture marks of phones that are not kept are held for so many phones
// at most: a phone with a new id each time costs a second delivery at worst.
TEST_F(ProgramMapTest, PictureMarksOfPhonesNotKeptAreBounded) {
  // The kept phone and the global list hold the same single macro, so any phone here has exactly
  // one picture to receive and a second request shows whether its mark is still there.
  writePrograms({{"enabled", QJsonArray{kMute}}, {"phones", QJsonObject{{"kept", QJsonObject{{"enabled", QJsonArray{kMute}}}}}}});
  auto map = make();
  for (const char* phone : {"kept", "passing-first"}) ASSERT_TRUE(map->nextIconMessage(phone).has_value());
  for (int i = 0; i < 1000; ++i) {
    const QString passing = QStringLiteral("passing-%1").arg(i);
    // Clearing the marks of one passing phone after another must not touch those of the kept
    // phone.
    map->forgetIcons(passing);
    ASSERT_TRUE(map->nextIconMessage(passing).has_value());
  }
  // The kept phone keeps its marks, and so does the latest passing one.
  EXPECT_FALSE(map->nextIconMessage("kept").has_value());
  EXPECT_FALSE(map->nextIconMessage("passing-999").has_value());
  // The first passing phone's were let go: it would get its picture again.
  EXPECT_TRUE(map->nextIconMessage("passing-first").has_value());
}

// --- grid and pages -------------------------------------------------------------

TEST_F(ProgramMapTest, SelectionEditsKeepEachIdOnce) {
  auto map = make();
  map->setEnabled("/a", true);
  map->setEnabled("/b", true);
  map->setEnabled("/c", true);
  // Enabling an id again moves it to the end: a, b, c becomes b, c, a.
  map->setEnabled("/a", true);
  EXPECT_EQ(map->selection(), QStringList({"/b", "/c", "/a"}));
  EXPECT_TRUE(map->isEnabled("/c"));
  map->setEnabled("/c", false);
  EXPECT_FALSE(map->isEnabled("/c"));
  EXPECT_EQ(saved().value("enabled").toArray(), QJsonArray({"/b", "/a"}));

  // The moves build on one another, starting from b, a. Moving a before b gives a, b. An unknown
  // id changes nothing. A target that is not in the list sends the id to the end, giving b, a.
  // Moving an id before itself leaves the order alone.
  const struct {
    const char* id;
    const char* before;
    QStringList result;
  } moves[] = {
      {"/a", "/b", {"/a", "/b"}},
      {"/x", "/a", {"/a", "/b"}},
      {"/a", "/gone", {"/b", "/a"}},
      {"/a", "/a", {"/b", "/a"}},
  };
  for (const auto& m : moves) {
    map->move(m.id, m.before);
    EXPECT_EQ(map->selection(), m.result) << m.id << " before " << m.before;
  }
}

TEST_F(ProgramMapTest, GridChangesOutOfRangeAreIgnored) {
  auto map = make();
  int calls = 0;
  map->onButtons = [&] { ++calls; };
  // Each of these has one value just outside the range, and none of them may save or call back.
  map->setGrid(5, 2);
  map->setGrid(4, 6);
  map->setGrid(1, 3);
  EXPECT_FALSE(QFile::exists(dataFile("programs.json")));
  map->setGrid(4, 2);
  // Setting the current grid again still calls back, hence two calls below.
  map->setGrid(4, 2);
  flushMain();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(map->grid(), std::make_pair(4, 2));
  EXPECT_EQ(saved().value("columns").toInt(), 4);
}

TEST_F(ProgramMapTest, ReportedButtonsAreKeptInMemoryOnly) {
  auto map = make();
  int calls = 0;
  map->onButtons = [&] { ++calls; };
  // Mixes an entry with an id to trim, one without an id, one with a blank id and a value that is
  // not an object. The whole report gives one callback and no save.
  map->replaceButtons(QJsonArray{QJsonObject{{"id", " a "}, {"title", " "}}, QJsonObject{{"title", "x"}},
                                 QJsonObject{{"id", "  "}}, 5});
  flushMain();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(QFile::exists(dataFile("programs.json")));
}

TEST_F(ProgramMapTest, PageNamesAreMadeUnique) {
  auto map = make();
  // Names are compared trimmed and without case, but keep the case they were given: " work "
  // becomes "work 2" because Work is taken, and WORK then becomes "WORK 3". A blank name is
  // replaced by the app's name, numbered the same way.
  map->addDeck("Work", "/app");
  map->addDeck(" work ", "/app");
  map->addDeck("WORK", "/app");
  map->addDeck("", xdg_.app("editor.desktop"));
  map->addDeck("\n", xdg_.app("editor.desktop"));
  const QString nameless = map->addDeck("", "");
  QStringList names;
  for (const auto& d : map->shortcutDecks()) names << d.name;
  EXPECT_EQ(names, QStringList({"Work", "work 2", "WORK 3", "Editor", "Editor 2", ""}));
  EXPECT_EQ(map->shortcutDecks().back().id, nameless);
  EXPECT_EQ(map->shortcutDecks().back().id.size(), 36);
  EXPECT_EQ(saved().value("decks").toArray().size(), 6);
  // The page without name and app was saved as the sixth, but loading drops it under the rules for
  // pages.
  EXPECT_EQ(make()->shortcutDecks().size(), 5u);
}

TEST_F(ProgramMapTest, KeysAreAddedOnlyWhenComplete) {
  auto map = make();
  // No page has this id, so nothing is added and nothing is saved.
  map->addShortcut("nowhere", "Copy", "command+c", "");
  EXPECT_FALSE(QFile::exists(dataFile("programs.json")));
  const QString d = map->addDeck("Work", "/app");
  map->addShortcut(d, "Bad chord", "command+nosuchkey", "");
  map->addShortcut(d, "  ", "command+c", "");
  // The key is complete apart from its symbol, so it is added with the title trimmed and the
  // symbol empty.
  map->addShortcut(d, " Copy ", "command+c", "no-such-symbol");
  map->addShortcut(d, "Paste", "command+v", "go-next");
  auto keys = map->shortcutDecks()[0].keys;
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].title, "Copy");
  EXPECT_EQ(keys[0].symbol, "");
  EXPECT_EQ(keys[1].symbol, "go-next");

  map->setSymbol(d, keys[0].id, "edit-copy");
  map->setSymbol(d, keys[1].id, "");
  map->setSymbol(d, "no-key", "go-next");
  // keys is a copy, so the changes made by setSymbol show only after reading it again.
  keys = map->shortcutDecks()[0].keys;
  EXPECT_EQ(keys[0].symbol, "edit-copy");
  EXPECT_EQ(keys[1].symbol, "");
}

TEST_F(ProgramMapTest, RemovalsTakeEveryMatch) {
  // Loading keeps repeated ids, so the removals have to cope with them.
  writePrograms({{"decks", QJsonArray{deck("d1", "One", "/app", QJsonArray{key("k", "A", "command+a"), key("k", "B", "command+b"),
                                                                       key("j", "C", "command+c")}),
                                      deck("d1", "Two", "/app", QJsonArray{key("k", "D", "command+d")}),
                                      deck("d2", "Three", "/app", QJsonArray{})}}});
  auto map = make();
  // Both k keys go from the first d1 page, but the second d1 page keeps its own.
  map->removeShortcut("d1", "k");
  auto decks = map->shortcutDecks();
  ASSERT_EQ(decks.size(), 3u);
  ASSERT_EQ(decks[0].keys.size(), 1u);
  EXPECT_EQ(decks[0].keys[0].title, "C");
  EXPECT_EQ(decks[1].keys.size(), 1u);
  // Here both d1 pages go, unlike the removal of a key, which stopped at the first matching page.
  map->removeDeck("d1");
  decks = map->shortcutDecks();
  ASSERT_EQ(decks.size(), 1u);
  EXPECT_EQ(decks[0].id, "d2");
}

// --- launch ---------------------------------------------------------------------

TEST_F(ProgramMapTest, OnlyOfferedItemsRun) {
  // The volume macro is offered to p1 alone, the mute macro and the editor to p2 alone, while the
  // keys on the pages are open to both phones.
  writePrograms({{"active", "p1"},
                 {"paths", QJsonObject{{"legacy", xdg_.app("marker.desktop")}}},
                 {"phones", QJsonObject{{"p1", QJsonObject{{"enabled", QJsonArray{kVolumeUp, "legacy", "macro:nothing"}}}},
                                        {"p2", QJsonObject{{"enabled", QJsonArray{kMute, xdg_.app("editor.desktop")}}}}}},
                 {"decks", QJsonArray{deck("d1", "One", "/app1", QJsonArray{key("k", "A", "command+a")}),
                                      deck("d2", "Two", "/app2", QJsonArray{key("k", "B", "command+b")})}}});
  auto map = make();
  // The asking phone's own list decides, and an empty phone id stands for the active p1. Two pages
  // have a key k and the earlier page wins, so the chord goes to /app1. p3 is not stored and gets
  // the global list, which is empty here.
  const struct {
    QString id;
    QString phone;
    bool result;
    QString run;
  } cases[] = {
      {kVolumeUp, "p1", true, kVolumeUp},
      {kVolumeUp, "", true, kVolumeUp},  // the active phone decides
      {kMute, "p1", false, ""},
      {kMute, "p2", true, kMute},
      {"key:k", "p2", true, "chord /app1 command+a"},  // the earlier page's key
      {"key:gone", "p1", false, ""},
      {"macro:nothing", "p1", false, ""},  // no such macro and no mapping
      {xdg_.app("editor.desktop"), "p1", false, ""},
      {"/not/listed", "p3", false, ""},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so a refused launch must leave the list empty.
    ran.clear();
    EXPECT_EQ(map->launch(c.id, c.phone), c.result) << c.id.toStdString() << " from " << c.phone.toStdString();
    EXPECT_EQ(ran.join(","), c.run) << c.id.toStdString();
  }
  EXPECT_FALSE(QFile::exists(xdg_.root() + "/editor ran"));
}

TEST_F(ProgramMapTest, ListedProgramsOpenAndRemovedOnesFail) {
  const QString marker = xdg_.app("marker.desktop");
  const QString editor = xdg_.app("editor.desktop");
  // An id that is not a path itself is looked up under paths, so "legacy" opens the editor entry.
  // Being listed is not enough: the last program is offered, but its launch fails.
  writePrograms({{"paths", QJsonObject{{"legacy", editor}}},
                 {"enabled", QJsonArray{marker, "legacy", xdg_.app("gone.desktop")}}});
  auto map = make();
  EXPECT_TRUE(map->launch(marker, ""));
  EXPECT_TRUE(spinUntil([&] { return QFile::exists(xdg_.root() + "/marker one"); }));
  EXPECT_TRUE(map->launch("legacy", ""));
  EXPECT_TRUE(spinUntil([&] { return QFile::exists(xdg_.root() + "/editor ran"); }));
  EXPECT_FALSE(map->launch(xdg_.app("gone.desktop"), ""));
}

// --- messages ---------------------------------------------------------------------

TEST_F(ProgramMapTest, AnEmptyModelSendsAnEmptyGrid) {
  auto map = make();
  const QJsonObject message = map->orderMessage("");
  // The whole object is compared, so an additional field would fail too. The grid is sent even
  // when there are no items.
  EXPECT_EQ(message, QJsonObject({{"t", "programs"}, {"host", map->hostID()}, {"items", QJsonArray()}, {"cols", 2}, {"rows", 3}}));
  EXPECT_FALSE(map->nextIconMessage("").has_value());
  EXPECT_TRUE(drawn.isEmpty());
}

TEST_F(ProgramMapTest, EntriesFollowTheListThenThePages) {
  const QString editor = xdg_.app("editor.desktop");
  // Listed ids that lead to no program or macro are left out of the message, and so are the keys
  // of a page whose app cannot be found. That leaves two listed items and the two keys of the
  // first page.
  writePrograms({{"enabled", QJsonArray{editor, kMute, xdg_.app("gone.desktop"), "legacy", "macro:nothing"}},
                 {"decks", QJsonArray{deck("d1", " One ", editor, QJsonArray{key("k1", "A", "command+a", "go-next"),
                                                                            key("k2", "B", "command+b")}),
                                      deck("d2", "Gone", "/no/such/app", QJsonArray{key("k3", "C", "command+c")})}}});
  auto map = make();
  const QJsonObject message = map->orderMessage("");
  EXPECT_EQ(ids(message), QStringList({editor, kMute, "key:k1", "key:k2"}));
  const QJsonArray items = message.value("items").toArray();
  // The order message carries no pictures, as the comparison of the full object shows.
  EXPECT_EQ(items[0].toObject(), QJsonObject({{"id", editor}, {"name", "Editor"}}));
  EXPECT_EQ(items[1].toObject().value("name").toString(), DeskMacro(DeskMacro::mute).title());
  EXPECT_EQ(items[2].toObject(),
            QJsonObject({{"id", "key:k1"}, {"name", "A"}, {"page", "One"}, {"chord", "command+a"}, {"app", editor}}));
}

TEST_F(ProgramMapTest, PicturesComeOnceEachInEntryOrder) {
  const QString editor = xdg_.app("editor.desktop");
  writePrograms({{"enabled", QJsonArray{editor, kMute}},
                 {"decks", QJsonArray{deck("d1", "One", editor, QJsonArray{key("k1", "A", "command+a", "go-next"),
                                                                          key("k2", "B", "command+b")})}}});
  auto map = make();
  // The mute macro is offered but has no picture, so the walk has to pass over it without
  // stopping.
  noPicture << kMute;
  QStringList icons;
  QStringList carriers;
  while (const auto message = map->nextIconMessage("")) {
    icons << iconOf(*message);
    for (const QJsonValue& v : message->value("items").toArray()) {
      if (v.toObject().contains("icon")) carriers << v.toObject().value("id").toString();
    }
    // Ends the loop if pictures were handed out without being marked; otherwise it would never
    // finish.
    ASSERT_LT(icons.size(), 10);
  }
  // A key without a symbol gets the picture of its page's app, so the editor picture comes twice,
  // for two different items.
  EXPECT_EQ(icons, QStringList({"pic app " + editor, "pic symbol go-next", "pic app " + editor}));
  EXPECT_EQ(carriers, QStringList({editor, "key:k1", "key:k2"}));
  // The failed macro picture shows up once, so it was not tried again by the later calls.
  EXPECT_EQ(drawn, QStringList({"app " + editor, kMute, "symbol go-next", "app " + editor}));

  map->revokeLastIcon("");
  auto again = map->nextIconMessage("");
  ASSERT_TRUE(again.has_value());
  // A picture message lists all four entries, not just the one with the picture.
  EXPECT_EQ(ids(*again).size(), 4);
  EXPECT_FALSE(map->nextIconMessage("").has_value());

  // With its marks gone the phone starts over at the first entry, the editor.
  map->forgetIcons("");
  again = map->nextIconMessage("");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(iconOf(*again), "pic app " + editor);
}

TEST_F(ProgramMapTest, MarksArePerPhoneAndFollowTheSymbol) {
  const QString editor = xdg_.app("editor.desktop");
  // Both phone lists are empty, so the page's key is the one item with a picture.
  writePrograms({{"phones", QJsonObject{{"p1", QJsonObject{{"enabled", QJsonArray{}}}},
                                        {"p2", QJsonObject{{"enabled", QJsonArray{}}}}}},
                 {"decks", QJsonArray{deck("d1", "One", editor, QJsonArray{key("k1", "A", "command+a", "go-next")})}}});
  auto map = make();
  ASSERT_TRUE(map->nextIconMessage("p1").has_value());
  EXPECT_FALSE(map->nextIconMessage("p1").has_value());
  // The mark made for p1 does not count for p2.
  ASSERT_TRUE(map->nextIconMessage("p2").has_value());

  // The mark covers the symbol as well as the key, so a new symbol makes the picture due again.
  map->setSymbol("d1", "k1", "edit-copy");
  const auto changed = map->nextIconMessage("p1");
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(iconOf(*changed), "pic symbol edit-copy");
  EXPECT_FALSE(map->nextIconMessage("p1").has_value());
  // The old mark went at that marking: the old symbol would be sent again.
  map->setSymbol("d1", "k1", "go-next");
  ASSERT_TRUE(map->nextIconMessage("p1").has_value());
}

TEST_F(ProgramMapTest, ARevokedMarkComesBackAlone) {
  writePrograms({{"enabled", QJsonArray{kMute, kVolumeUp}}});
  auto map = make();
  // Must do nothing, and must not take back a mark made later.
  map->revokeLastIcon("");  // nothing marked yet
  ASSERT_TRUE(map->nextIconMessage("").has_value());
  ASSERT_TRUE(map->nextIconMessage("").has_value());
  map->revokeLastIcon("");
  // Were this to take back the mark before it, the mute picture would come first again. Instead
  // the volume picture is the one due, and nothing follows it.
  map->revokeLastIcon("");  // only the last mark is taken back
  const auto again = map->nextIconMessage("");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(iconOf(*again), "pic " + kVolumeUp);
  EXPECT_FALSE(map->nextIconMessage("").has_value());
}

}  // namespace
