#include "tests/support/x_keymap.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace {

// Both tools answer at once; a loaded machine gets a generous bound.
constexpr int toolMs = 30000;

std::optional<QByteArray> run(const QString& program, const QStringList& arguments) {
  QProcess tool;
  tool.start(program, arguments);
  if (!tool.waitForFinished(toolMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
    tool.kill();
    tool.waitForFinished(toolMs);
    return std::nullopt;
  }
  return tool.readAllStandardOutput();
}

QString display() { return qEnvironmentVariable("DISPLAY"); }

}  // namespace

bool XKeymap::set(const QString& layouts, const QString& variants, const QString& options) {
  // An empty -option first clears the options the server had.
  QStringList arguments{QStringLiteral("-display"), display(), QStringLiteral("-layout"), layouts,
                        QStringLiteral("-variant"), variants, QStringLiteral("-option"), QString()};
  if (!options.isEmpty()) arguments << QStringLiteral("-option") << options;
  return run(QStringLiteral("setxkbmap"), arguments).has_value();
}

QString XKeymap::firstSymbol(const QString& key) {
  const std::optional<QByteArray> keymap = run(QStringLiteral("xkbcomp"), {QStringLiteral("-w0"), display(), QStringLiteral("-")});
  if (!keymap) return {};
  // "key <AB01> { [ z, Z ] };", or with a type and "symbols[Group1]= [ z, Z ]".
  const QRegularExpression block(QStringLiteral("key <%1>\\s*\\{([^}]*)\\}").arg(key));
  const QRegularExpression first(QStringLiteral("(?:^|=)\\s*\\[\\s*([^,\\s\\]]+)"));
  return first.match(block.match(QString::fromUtf8(*keymap)).captured(1)).captured(1);
}
