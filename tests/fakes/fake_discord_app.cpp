// The Discord desktop application as the real program meets it, started
// beside it in its network namespace (startOfflineWith), or as a process of
// another user. With "tell" it prints "listening" once it listens and then
// the "cmd" of every command it receives, one a line.
//   fake_discord_app PORT USER CHANNEL [tell]
#include "tests/fakes/fake_discord_rpc.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 4 && !(args.size() == 5 && args[4] == QLatin1String("tell"))) return 2;
  const QString user = args[2];
  const QString channel = args[3];
  const bool tell = args.size() == 5;
  FakeDiscordRpc rpc(
      [user, channel, tell](const QJsonObject& command) -> std::vector<FakeDiscordRpc::Reply> {
        const QString cmd = command[QStringLiteral("cmd")].toString();
        if (tell) {
          std::printf("%s\n", cmd.toUtf8().constData());
          std::fflush(stdout);
        }
        if (cmd == QLatin1String("AUTHENTICATE"))
          return {{QJsonObject{{"cmd", cmd}, {"data", QJsonObject{{"user", QJsonObject{{"username", user}}}}}}}};
        if (cmd == QLatin1String("GET_SELECTED_VOICE_CHANNEL"))
          return {{QJsonObject{{"cmd", cmd}, {"data", QJsonObject{{"name", channel}}}}}};
        return {};
      },
      static_cast<quint16>(args[1].toUInt()));
  if (rpc.port() == 0) return 1;
  if (tell) {
    std::printf("listening\n");
    std::fflush(stdout);
  }
  return app.exec();
}
