#pragma once

#include <QString>

// The names this computer and its user go by.
namespace HostNames {

// The short login name of the user running the program (password database);
// empty when there is none.
QString loginName();
// The computer's pretty host name (PRETTY_HOSTNAME in machine-info); empty
// when none is set.
QString prettyName(const QString& machineInfo = QStringLiteral("/etc/machine-info"));

}  // namespace HostNames
