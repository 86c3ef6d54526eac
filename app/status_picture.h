#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

// The program's picture for panels and title bars, read from the icon theme
// tree in the share folder of the program's prefix (the same place from the
// program in a build folder): drawn by hand for the sizes panels use most,
// and for any other size laid from the scalable picture onto that size's
// pixel grid, so no size is a blurred scaling of another.
namespace StatusPicture {

// The name the tree holds the picture under.
QString name();
// The sizes drawn by hand, in pixels, smallest first.
QList<int> sizes();
// The sizes handed to a status area, smallest first: every size a panel
// asks for at single scale, and at double scale every even one.
QList<int> offered();
// The folder holding the tree ("…/icons", with hicolor/…/apps/ inside);
// empty when there is none.
QString themeFolder();
// A tree of the offered sizes with an index of its own, so a panel that
// looks the name up for its size finds that very size, laid out in the
// session's runtime folder on the first call; themeFolder() when it cannot be.
QString sizedFolder();
// The picture `size` pixels square; null when the tree is missing or the
// size is not positive.
QImage at(int size);
// One picture per offered size; empty when the tree is missing.
QList<QImage> drawn();
// The program's name as a picture, for a status item without its own.
QImage title();
// An icon that draws at(size) for whichever size it is asked for, device
// pixels counted; null when the tree is missing.
QIcon icon();

}  // namespace StatusPicture
