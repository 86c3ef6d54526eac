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

std::optional<QByteArray> read(const QString& path);
// Replaces the file whole: a new file beside it, written, flushed and synced,
// then renamed over it. Readers see either the old or the new contents, also
// after a kill; false when any step fails (a full disk), and the old file is
// then left exactly as it was. A symbolic link is followed.
bool writeAtomic(const QString& path, const QByteArray& bytes);
// As writeAtomic, readable and writable by the owner only (credentials).
bool writePrivate(const QString& path, const QByteArray& bytes);
// Truncates and writes in place: a reader may see a part of it, and a failure
// leaves it empty or cut. Only for what tests and the fuzz targets prepare.
bool writePlain(const QString& path, const QByteArray& bytes);

}  // namespace Files
