#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

// The program's picture as drawn for each size panels and title bars use,
// read from the icon theme tree in the share folder of the program's prefix
// (the same place from the program in a build folder).
namespace StatusPicture {

// The name the tree holds the picture under.
QString name();
// The sizes it is drawn for, in pixels, smallest first.
QList<int> sizes();
// The folder holding the tree ("…/icons", with hicolor/…/apps/ inside);
// empty when there is none.
QString themeFolder();
// One picture per drawn size; empty when the tree is missing.
QList<QImage> drawn();
// The program's name as a picture, for a status item without its own.
QImage title();
// Every drawn size in one icon; null when the tree is missing.
QIcon icon();

}  // namespace StatusPicture
