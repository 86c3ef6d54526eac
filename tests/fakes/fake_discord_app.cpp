// The Discord desktop application as the real program meets it, started
// beside it in its network namespace (startOfflineWith).
//   fake_discord_app PORT USER CHANNEL
#include "tests/fakes/fake_discord_rpc.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 4) return 2;
  const QString user = args[2];
  const QString channel = args[3];
  FakeDiscordRpc rpc(
      [user, channel](const QJsonObject& command) -> std::vector<FakeDiscordRpc::Reply> {
        const QString cmd = command[QStringLiteral("cmd")].toString();
        if (cmd == QLatin1String("AUTHENTICATE"))
          return {{QJsonObject{{"cmd", cmd}, {"data", QJsonObject{{"user", QJsonObject{{"username", user}}}}}}}};
        if (cmd == QLatin1String("GET_SELECTED_VOICE_CHANNEL"))
          return {{QJsonObject{{"cmd", cmd}, {"data", QJsonObject{{"name", channel}}}}}};
        return {};
      },
      static_cast<quint16>(args[1].toUInt()));
  if (rpc.port() == 0) return 1;
  return app.exec();
}
