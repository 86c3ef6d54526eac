#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The small text files of the kernel's /proc and /sys trees. They report a
// size of 0, so they are read to their end in one go, without buffering.
namespace KernelFiles {

// At most `limit` bytes of the file; empty when it cannot be opened or read.
std::optional<QByteArray> read(const QString& path, int limit = 64 * 1024);
// The names in a folder ("." and ".." left out), sorted; empty when it
// cannot be listed.
QStringList names(const QString& folder);
// The names in a folder that are positive numbers (the pids in /proc), as numbers.
std::vector<std::int64_t> numbers(const QString& folder);

}  // namespace KernelFiles
