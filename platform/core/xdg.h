#pragma once

#include <QString>
#include <QStringList>

// The freedesktop base directories and message locale, read afresh from
// the environment at every call.
namespace Xdg {

// $XDG_DATA_HOME when absolute, else ~/.local/share.
QString dataHome();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
QString configHome();
// Each absolute entry of $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
QStringList dataDirs();
// Whether $XDG_CURRENT_DESKTOP's colon list names the desktop `name`.
bool currentDesktopIs(const QString& name, Qt::CaseSensitivity cs);
// The message locale (LC_ALL, then LC_MESSAGES, then LANG) without its
// encoding, as "lang_COUNTRY@MODIFIER"; empty for C and POSIX.
QString messagesLocale();

}  // namespace Xdg
