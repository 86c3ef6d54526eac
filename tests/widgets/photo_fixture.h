#pragma once

#include "tests/widgets/feed_fixture.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>

// A feed whose photo frame shows the pictures of a folder of the test's own.
class PhotoFixture : public FeedFixture {
protected:
  void SetUp() override {
    FeedFixture::SetUp();
    folder = dir.filePath("Bilder");
    ASSERT_TRUE(QDir().mkpath(folder));
    setup->write("folder", folder);
  }

  // The picture a board shows, decoded.
  static QImage shown(const QJsonObject& b) {
    return QImage::fromData(QByteArray::fromBase64(b.value("photo").toString().toLatin1()), "JPEG");
  }

  QString folder;
};
