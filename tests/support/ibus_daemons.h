#pragma once

#include <QString>

#include <sys/types.h>

#include <vector>

// The IBus daemons of a private desktop, found by the addresses they write
// under its config folder ("ibus/bus/*"): the test's own, and those GNOME
// Shell starts there itself, which would outlive the shell.
namespace IBusDaemons {

std::vector<pid_t> writtenUnder(const QString& configHome);
// Ends each of them that still runs as ibus-daemon, and waits until it has.
void endUnder(const QString& configHome);

}  // namespace IBusDaemons
