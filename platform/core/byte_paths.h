#pragma once

#include <QByteArray>
#include <QFile>

#include <functional>
#include <memory>
#include <vector>

// Files named by their bytes, as the kernel keeps them: a name need not be
// valid UTF-8 (a Latin-1 "caf\xe9.jpg"), and Qt's own listing skips names it
// cannot turn into text.
namespace BytePaths {

// Hands `take` the name of each of the folder's direct entries, without "."
// and "..", in the order the kernel gives them; nothing when the folder
// cannot be read. The name lives only for the call.
void each(const QByteArray& folder, const std::function<void(const char* name)>& take);
// The same names, kept.
std::vector<QByteArray> names(const QByteArray& folder);

// The file at `path`, opened for reading, when it is a regular file (or a
// link to one). None for a FIFO, a device, a socket, a folder or a missing
// file: the check is made on the opened descriptor, and opening never waits
// for a FIFO's writer.
std::unique_ptr<QFile> openRegular(const QByteArray& path);

}  // namespace BytePaths
