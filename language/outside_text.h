#pragma once

#include <QString>

// Strings that come from outside (user and channel names, track titles, place
// names of web answers, phone names) are shown on a phone's small screen and
// travel in every push: each is cut to a length a person reads, so that a
// hostile or broken source cannot make every message huge.
namespace OutsideText {

inline constexpr qsizetype kLongest = 200;  // characters (code points)

// At most kLongest characters, cut where a character ends: never inside a
// surrogate pair, and where it can be, before the marks that belong to the
// last character kept.
QString cap(const QString& text);

}  // namespace OutsideText
