#include "tests/app/state_files.h"

#include "language/tongue.h"
#include "link/pair_store.h"
#include "platform/core/files.h"
#include "platform/core/xdg.h"
#include "platform/desktop/login_item.h"
#include "programs/program_map.h"
#include "widgets/widget_book.h"
#include "widgets/widget_setup.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <memory>

namespace {

QString step(int s, const char* first, const char* second) { return QString::fromLatin1(s ? second : first); }

constexpr const char* kFirstToken = "5B0C5A2E-8A51-4F0B-9D6E-2C1F7A3B9E40";
constexpr const char* kSecondToken = "8C1F0D7A-6E4B-4B7A-9C1D-2E3F4A5B6C7D";

// The model reaches nothing outside itself.
ProgramMap::Actions noActions() {
  ProgramMap::Actions actions;
  actions.symbolExists = [](const QString&) { return false; };
  return actions;
}

// A credential store that is never asked: only plain settings are written.
class NoCredentials final : public Credentials {
public:
  std::optional<QString> find(const QString&) const override { return std::nullopt; }
  bool store(const QString&, const QString&) override { return false; }
  bool locked(const QString&) const override { return false; }
};

std::vector<StateFile> make() {
  return {
      {QStringLiteral("tokens.json"), [] { return Files::bluetoothFile(QStringLiteral("tokens.json")); },
       [](int s) {
         // A phone that pairs is added to the phones paired before.
         PairStore store;
         store.add(step(s, kFirstToken, kSecondToken));
       },
       // A token paired again becomes the newest, so the order of the two
       // changes from write to write: whole is both, or the first alone.
       [](const std::optional<QByteArray>& bytes) {
         const QString a = PairStore::digest(QLatin1String(kFirstToken));
         const QString b = PairStore::digest(QLatin1String(kSecondToken));
         const QJsonDocument kept = QJsonDocument::fromJson(bytes.value_or(QByteArray()));
         const QJsonArray one{a}, ab{a, b}, ba{b, a};
         return kept.isArray() && (kept.array() == one || kept.array() == ab || kept.array() == ba);
       }},
      {QStringLiteral("programs.json"), [] { return Files::mainFile(QStringLiteral("programs.json")); },
       [](int s) {
         ProgramMap map(QString::fromLatin1(Files::kBluetooth), noActions());
         map.seen(QStringLiteral("phone-1"), step(s, "Erstes", "Zweites"));
       },
       {}},
      {QStringLiteral("sources.json"), [] { return Files::mainFile(QStringLiteral("sources.json")); },
       [](int s) {
         WidgetSetup setup(Files::mainFile(QStringLiteral("sources.json")), std::make_shared<NoCredentials>());
         setup.write(QStringLiteral("place"), step(s, "Berlin", "Lisboa"));
       },
       {}},
      // Written only when it is missing or blank: a blank one is the old
      // version, a new id the new one.
      {QStringLiteral("computer.id"), [] { return Files::mainFile(QStringLiteral("computer.id")); },
       [](int s) {
         const QString path = Files::mainFile(QStringLiteral("computer.id"));
         if (!s) {
           Files::writeAtomic(path, " \n");
           return;
         }
         ProgramMap map(QString::fromLatin1(Files::kBluetooth), noActions());
       },
       [](const std::optional<QByteArray>& bytes) {
         static const QRegularExpression id(QStringLiteral("\\A[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\z"));
         return bytes && (*bytes == " \n" || id.match(QString::fromLatin1(*bytes)).hasMatch());
       }},
      // What the portal input stores after each grant.
      {QStringLiteral("remote-desktop-token.txt"),
       [] { return Files::mainFile(QStringLiteral("remote-desktop-token.txt")); },
       [](int s) {
         Files::writePrivate(Files::mainFile(QStringLiteral("remote-desktop-token.txt")),
                             step(s, "restore-1", "restore-2").toUtf8());
       },
       {}},
      {QStringLiteral("autostart entry"), [] { return LoginItem::entryPath(); },
       [](int s) { LoginItem::registerProgram(step(s, "/usr/bin/zantovel", "/opt/zantovel/bin/zantovel")); }, {}},
      {QStringLiteral("widgets.txt"), [] { return Files::mainFile(QStringLiteral("widgets.txt")); },
       [](int s) {
         // The board is written back at every start, then after the change.
         WidgetBook book(Files::mainFile(QStringLiteral("widgets.txt")));
         book.set(QStringLiteral("clock"), s == 1);
       },
       {}},
      {QStringLiteral("language.txt"), [] { return Files::mainPath(QStringLiteral("language.txt")); },
       [](int s) { Tongue::setCode(step(s, "en", "fr")); }, {}},
  };
}

}  // namespace

const std::vector<StateFile>& stateFiles() {
  static const std::vector<StateFile> files = make();
  return files;
}

const StateFile* stateFile(const QString& name) {
  for (const StateFile& file : stateFiles())
    if (file.name == name) return &file;
  return nullptr;
}
