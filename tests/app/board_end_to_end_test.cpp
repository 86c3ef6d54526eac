/*
 * Starts the program on a home folder prepared with a widget list, a stored place and a photo
 * folder, then connects one fake phone and checks the board message it receives. SetUp writes
 * those files first and then hands over to the base fixture, which launches the program. The test
 * sends hello with the token on file, polls the phone's messages until a board carries a photo,
 * and checks that message's fields.
 */
#include "tests/app/end_to_end_fixture.h"
#include "tests/support/private_display.h"

namespace {

// The program under test shows its windows on this program's own X server.
PrivateDisplay display;

// The widget board of the real program: placed sources, a photo folder and a
// place, without a network and without a credential store.
class BoardEndToEnd : public BluetoothEndToEnd {
protected:
  void SetUp() override {
    // The base writes language_ to language.txt, and the texts expected below are English; the
    // default is de.
    language_ = "en";
    const QString data = home_.path() + QStringLiteral("/data/Zantovel");
    const QString photos = home_.path() + QStringLiteral("/photos");
    QDir().mkpath(data);
    QDir().mkpath(photos);
    QImage picture(1000, 500, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(photos + QStringLiteral("/a.png")));
    // These bytes are no decodable image, so the picture the phone gets can only be a.png.
    write(photos + QStringLiteral("/b.jpg"), "broken");
    write(data + QStringLiteral("/widgets.txt"), "photos\nweather\nsun\ngpu\nsteam\nsteam-activity\nsteam-library\n");
    write(data + QStringLiteral("/sources.json"),
          QJsonDocument(QJsonObject{{"place", "Berlin"}, {"folder", photos}}).toJson());
    BluetoothEndToEnd::SetUp();
  }
};

TEST_F(BoardEndToEnd, APairedPhoneGetsTheBoardWithEveryKeyAndThePhoto) {
  const int p = phone();
  fake_->send(p, hello(kToken), 1);
  std::optional<QJsonObject> withPhoto;
  ASSERT_TRUE(spinUntil(
      [&] {
        for (const QJsonObject& m : fake_->messages(p))
          if (m.value("t") == "board" && m.contains("photo")) withPhoto = m;
        return withPhoto.has_value();
      },
      60));
  const std::vector<QString> got = kinds(fake_->messages(p));
  const auto board = std::find(got.begin(), got.end(), QStringLiteral("board"));
  // Guards the std::prev below, which has nothing to step back to when the board comes first.
  ASSERT_NE(board, got.begin());
  EXPECT_EQ(*std::prev(board), QStringLiteral("stats"));

  const QJsonObject& b = *withPhoto;
  for (const char* key : {"t", "weather", "sun", "gpu", "photoMissing", "bars", "discord", "friends", "friendsMissing",
                          "activity", "activityMissing", "games", "gamesMissing", "photo"})
    EXPECT_TRUE(b.contains(key)) << key;
  EXPECT_EQ(b.value("weather").toObject(), QJsonObject({{"missing", "Enter a place in the program."}}));
  EXPECT_EQ(b.value("sun").toObject(), QJsonObject({{"missing", "Enter a place in the program."}}));
  EXPECT_EQ(b.value("discord").toObject(), QJsonObject({{"missing", "Sign in from the program."}}));
  EXPECT_EQ(b.value("friendsMissing"), "Sign in from the program.");
  EXPECT_EQ(b.value("gamesMissing"), "Sign in from the program.");
  EXPECT_EQ(b.value("activityMissing"), "Sign in from the program.");
  EXPECT_EQ(b.value("photoMissing"), "");
  EXPECT_EQ(b.value("bars").toArray(), QJsonArray({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const QJsonObject gpu = b.value("gpu").toObject();
  // This depends on the machine: either the missing text or a card with a name.
  EXPECT_TRUE(gpu == QJsonObject({{"missing", "No graphics card yet."}}) || !gpu.value("name").toString().isEmpty());
  const QImage photo = QImage::fromData(QByteArray::fromBase64(b.value("photo").toString().toLatin1()), "JPEG");
  // Both sides shrink by the same factor: 1000 x 0.48 = 480 and 500 x 0.48 = 240.
  EXPECT_EQ(photo.size(), QSize(480, 240));
}

}  // namespace
