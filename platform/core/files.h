#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The program's state lives in two folders under the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share).
namespace Files {

inline constexpr char kMain[] = "Zantovel";
inline constexpr char kBluetooth[] = "ZantovelBluetooth";

QString appSupport();
// The folder `name` under appSupport(), created on demand. Empty when it
// cannot be created.
QString folder(const QString& name);
// A file's path in one of the two folders (the folder is created).
QString mainFile(const QString& fileName);
// The same path without creating the folder, for reading.
QString mainPath(const QString& fileName);
QString bluetoothFile(const QString& fileName);

// A state file is read only up to this size. The largest the program writes,
// programs.json with every phone enabling every installed program and the
// shortcut pages a user types in, stays at a few MiB; the usual one has a
// few KiB.
inline constexpr qsizetype kMostBytes = 16 << 20;

// The contents of a regular file (or a link to one) of at most kMostBytes.
// None when it is missing, no regular file (a FIFO, a device: never waited
// for), larger, or cannot be read.
std::optional<QByteArray> read(const QString& path);
// Replaces the file whole: a new file beside it, written, flushed and synced,
// then renamed over it. Readers see either the old or the new contents, also
// after a kill; false when any step fails (a full disk), and the old file is
// then left exactly as it was. A symbolic link is followed. What read()
// refuses (a FIFO, a device, a file above kMostBytes) is the user's and is
// never replaced: the write answers false.
bool writeAtomic(const QString& path, const QByteArray& bytes);
// As writeAtomic, readable and writable by the owner only (credentials).
bool writePrivate(const QString& path, const QByteArray& bytes);
// Truncates and writes in place: a reader may see a part of it, and a failure
// leaves it empty or cut. Only for what tests and the fuzz targets prepare.
bool writePlain(const QString& path, const QByteArray& bytes);
// Removes what killed writes of `path` left beside it: our own regular files
// named as the writer names its new ones ("name." and six letters or digits),
// nothing else. For the start, before anything writes.
void removeLeftovers(const QString& path);

}  // namespace Files
