/*
 * Collects what a widget needs before it is placed, chosen by its kind, and answers whether to go
 * on. The forms start from values read through hands, pass their answers through filled() and
 * write them back through hands. A cancelled or blank answer ends in false. Both sign-in forms
 * share askUntilStored(), which can show its form again when a credential was refused.
 */
#include "windows/widget_access.h"

#include "language/tongue.h"
#include "widgets/widget_setup.h"

#include <algorithm>
#include <utility>

namespace {

using WidgetAccess::Hands;

// The form's values when every one holds more than blanks.
std::optional<QStringList> filled(const std::optional<QStringList>& answer, std::size_t count) {
  // A wrong number of values counts as no answer, so callers may index the result up to their
  // field count.
  if (!answer || std::size_t(answer->size()) != count) return std::nullopt;
  QStringList values;
  for (const QString& value : *answer) values << value.trimmed();
  // One blank field rejects the whole form, and the callers treat that like a cancel.
  if (std::any_of(values.begin(), values.end(), [](const QString& v) { return v.isEmpty(); })) return std::nullopt;
  return values;
}

bool askPlace(const Hands& hands) {
  const std::vector<FormField> fields{{L(QStringLiteral("Stadt"), QStringLiteral("City")), hands.read("place"), false}};
  const auto values = filled(
      hands.prompter.form(L(QStringLiteral("Ort für Wetter und Sonne"), QStringLiteral("Place for weather and sun")),
                          fields, QString()),
      fields.size());
  if (!values) return false;
  hands.write("place", values->at(0));
  return true;
}

bool askFolder(const Hands& hands) {
  const std::optional<QString> path = hands.prompter.folder();
  // An empty path counts as a cancel, so "folder" is never overwritten with nothing.
  if (!path || path->isEmpty()) return false;
  hands.write("folder", *path);
  return true;
}

// The two keys of a two-field form, stored in order; a credential the store
// refused stops there, so the widget is never placed with a lost key. The
// key that was refused, or none.
std::optional<QString> store(const Hands& hands, const QStringList& values, const QString& first, const QString& second) {
  // The first value stays written when the second is refused: with Steam, a refused "steamId"
  // returns that name after "steamKey" was stored.
  if (!hands.write(first, values.at(0))) return first;
  if (!hands.write(second, values.at(1))) return second;
  return std::nullopt;
}

// Shows the form until its values are stored or the user gives up. When the
// protected store refuses a credential (no keyring on this desktop), the form
// comes back with what was typed, saying so, rather than the box unticking
// without a word.
bool askUntilStored(const Hands& hands, const QString& title, std::vector<FormField> fields, const QString& info,
                    const QString& first, const QString& second) {
  QString note = info;
  for (;;) {
    // The fields must stand in the order of first and second, because store() pairs values and
    // keys by position.
    const auto values = filled(hands.prompter.form(title, fields, note), fields.size());
    if (!values) return false;
    const std::optional<QString> refused = store(hands, *values, first, second);
    if (!refused) return true;
    // Only a refused credential brings the form back; any other refused key ends the attempt.
    if (!WidgetSetup::isCredential(*refused)) return false;
    // What was typed becomes the fields' starting values, so the user need not enter it again.
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i].value = values->at(qsizetype(i));
    // Built from info, not from the last note, so the message does not pile up after a second
    // refusal.
    note = L(QStringLiteral("Kein Schlüsselbund erreichbar: Zugangsdaten brauchen einen Secret Service wie GNOME "
                            "Keyring oder KWallet."),
             QStringLiteral("No keyring reachable: sign-in data needs a Secret Service such as GNOME Keyring or "
                            "KWallet.")) +
           (info.isEmpty() ? QString() : QLatin1Char('\n') + info);
  }
}

bool askDiscord(const Hands& hands) {
  std::vector<FormField> fields{
      {L(QStringLiteral("Client-ID"), QStringLiteral("Client ID")), hands.read("discordId"), false},
      {L(QStringLiteral("Client-Geheimnis"), QStringLiteral("Client secret")), hands.read("discordSecret"), true}};
  return askUntilStored(hands, L(QStringLiteral("Discord Anmeldung"), QStringLiteral("Discord sign-in")),
                        std::move(fields),
                        L(QStringLiteral("Die Discord-App muss auf diesem Rechner laufen. Nach dem Speichern "
                                         "erscheint dort die Freigabe."),
                          QStringLiteral("The Discord app has to be running on this computer. After saving, "
                                         "Discord asks for approval.")),
                        "discordId", "discordSecret");
}

// Here the secret comes first; the keys passed below follow the same order.
bool askSteam(const Hands& hands) {
  std::vector<FormField> fields{
      {L(QStringLiteral("Steam-Schlüssel"), QStringLiteral("Steam key")), hands.read("steamKey"), true},
      {L(QStringLiteral("Steam-Profil oder SteamID"), QStringLiteral("Steam profile or SteamID")),
       hands.read("steamId"), false}};
  return askUntilStored(hands, L(QStringLiteral("Steam Anmeldung"), QStringLiteral("Steam sign-in")),
                        std::move(fields), QString(), "steamKey", "steamId");
}

}  // namespace

bool WidgetAccess::prepare(const QString& kind, const Hands& hands) {
  // Both kinds share the one "place" value.
  if (kind == QLatin1String("weather") || kind == QLatin1String("sun")) return askPlace(hands);
  if (kind == QLatin1String("photos")) return askFolder(hands);
  if (kind == QLatin1String("discord")) {
    if (!askDiscord(hands)) return false;
    // Runs only once both sign-in values are stored; the hook may be unset.
    if (hands.kickDiscord) hands.kickDiscord();
    return true;
  }
  if (kind == QLatin1String("steam") || kind == QLatin1String("steam-activity") ||
      kind == QLatin1String("steam-library"))
    return askSteam(hands);
  if (kind == QLatin1String("spectrum")) {
    if (hands.startBars) hands.startBars();
    return true;
  }
  // Any other kind needs no preparation and may be placed at once.
  return true;
}
