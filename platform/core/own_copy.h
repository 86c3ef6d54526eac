#pragma once

#include <QString>

// A copy that shares no buffer with `text`, for what crosses threads: Qt's
// reference counts are invisible to ThreadSanitizer.
inline QString ownCopy(const QString& text) { return QString(text.constData(), text.size()); }
