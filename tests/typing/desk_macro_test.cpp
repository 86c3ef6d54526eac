/*
 * Looks up, names, runs and draws the eight desk macros. The run tests hand each macro a pair of
 * devices, a volume and media keys: fakes first, for exact states and a refusal, then a private
 * sink that shows the same steps on a real sound output. Volume macros change the level or the
 * mute state, the other five press one media key each. The picture tests check the tinted icon,
 * then count through a replaced symbol source how often the phone's JPEG is drawn. That source is
 * static to DeskMacro, so it outlasts the test unless it is replaced again.
 */
#include "tests/language/language_fixture.h"
#include "tests/fakes/fake_media_keys.h"
#include "tests/fakes/fake_volume.h"
#include "tests/support/private_sink.h"
#include "typing/desk_macro.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using M = DeskMacro;

TEST(DeskMacroTest, IdsAndLookups) {
  std::vector<QString> raws;
  for (const DeskMacro& macro : DeskMacro::allCases()) {
    raws.push_back(macro.rawValue());
    EXPECT_EQ(DeskMacro::find(macro.id()), macro);
    EXPECT_EQ(DeskMacro::fromRawValue(macro.rawValue()), macro);
  }
  // Vectors compare in order, so a macro added, renamed or moved in allCases() fails here.
  EXPECT_EQ(raws, (std::vector<QString>{"volume-down", "volume-up", "mute", "play", "previous", "next", "dimmer",
                                        "brighter"}));
  EXPECT_EQ(DeskMacro(M::volumeUp).id(), QStringLiteral("macro:volume-up"));
  EXPECT_EQ(DeskMacro::find(QStringLiteral("macro:mute")), DeskMacro(M::mute));
  // Lookup by id is exact: the prefix is required, letter case counts and a trailing space is not
  // trimmed. "mute" alone is a raw value, which only fromRawValue() takes.
  for (const char* id : {"macro:", "macro:Mute", "mute", "key:mute", "", "macro:mute "})
    EXPECT_FALSE(DeskMacro::find(QString::fromLatin1(id))) << id;
  EXPECT_EQ(DeskMacro(M::next).symbol(), QStringLiteral("forward.fill"));
  EXPECT_EQ(DeskMacro(M::next).titleKey(), QStringLiteral("Nächster Titel"));
  // Both calls must refer to the same container, or the two iterators would not form a range. The
  // size stays 8 only if no two macros compare equal.
  const std::unordered_set<DeskMacro> set(DeskMacro::allCases().begin(), DeskMacro::allCases().end());
  EXPECT_EQ(set.size(), 8u);
}

class DeskMacroTitleTest : public LanguageFixture {};

TEST_F(DeskMacroTitleTest, TitlesFollowTheUserLanguage) {
  desktop() = {QStringLiteral("en-GB")};
  EXPECT_EQ(DeskMacro(M::previous).title(), QStringLiteral("Previous"));
  // The same macro is asked again after the language changed, so a title kept from the first call
  // would fail.
  desktop() = {QStringLiteral("de-DE")};
  EXPECT_EQ(DeskMacro(M::previous).title(), QStringLiteral("Vorheriger Titel"));
}

TEST(DeskMacroRunTest, VolumeStepsClampAndAlwaysUnmute) {
  FakeVolume volume;
  FakeMediaKeys keys;
  // The state is the level and whether it is muted. One step up from 98 would pass 100 and stops
  // there, and the mute goes with it.
  volume.state = {98, true};
  EXPECT_TRUE(DeskMacro(M::volumeUp).run({volume, keys}));
  EXPECT_EQ(volume.state, (Volume::State{100, false}));
  volume.state = {3, false};
  EXPECT_TRUE(DeskMacro(M::volumeDown).run({volume, keys}));
  EXPECT_EQ(volume.state, (Volume::State{0, false}));
  // The third member marks a volume beyond the normal one, which reads as 100. "Up" must leave
  // that mark and still unmute.
  volume.state = {100, true, true};
  EXPECT_TRUE(DeskMacro(M::volumeUp).run({volume, keys}));
  EXPECT_EQ(volume.state, (Volume::State{100, false, true}));
  // A volume that does not answer makes both the step and the mute report failure.
  volume.answers = false;
  EXPECT_FALSE(DeskMacro(M::volumeUp).run({volume, keys}));
  EXPECT_FALSE(DeskMacro(M::mute).run({volume, keys}));
}

TEST(DeskMacroRunTest, MediaKeysArePressedAndAlwaysSucceed) {
  FakeVolume volume;
  FakeMediaKeys keys;
  for (M::Kind kind : {M::play, M::previous, M::next, M::dimmer, M::brighter})
    EXPECT_TRUE(DeskMacro(kind).run({volume, keys}));
  // One press per macro in the order of the loop: play 16, previous 18, next 17, dimmer 3,
  // brighter 2.
  EXPECT_EQ(keys.pressed, (std::vector<int>{16, 18, 17, 3, 2}));
}

TEST(DeskMacroSoundTest, StepsAndMuteOnANullOutput) {
  PrivateSink sink;
  ASSERT_TRUE(sink.loaded());
  const std::unique_ptr<Volume> volume = sink.volume();
  FakeMediaKeys keys;
  const DeskMacro::Devices devices{*volume, keys};
  ASSERT_TRUE(volume->setLevel(98) && volume->setMuted(true));
  EXPECT_TRUE(DeskMacro(M::volumeUp).run(devices));
  EXPECT_EQ(volume->read(), (Volume::State{100, false}));
  ASSERT_TRUE(volume->setLevel(3));
  EXPECT_TRUE(DeskMacro(M::volumeDown).run(devices));
  EXPECT_EQ(volume->read(), (Volume::State{0, false}));
  // Beyond the normal volume "up" leaves the level and unmutes; "down" goes
  // below the normal volume.
  PrivateSink::pactl({QStringLiteral("set-sink-volume"), sink.name(), QStringLiteral("150%")});
  ASSERT_TRUE(volume->setMuted(true));
  EXPECT_TRUE(DeskMacro(M::volumeUp).run(devices));
  EXPECT_EQ(volume->read(), (Volume::State{100, false, true}));
  // read() caps the level at 100, so only pactl can tell that the sink still stands at 150% and
  // was not pulled down.
  EXPECT_TRUE(PrivateSink::pactl({QStringLiteral("get-sink-volume"), sink.name()}).contains(QStringLiteral("150%")));
  EXPECT_TRUE(DeskMacro(M::volumeDown).run(devices));
  // The step of 6 counts from the capped level: 100 - 6 = 94, not 150 - 6 = 144.
  EXPECT_EQ(volume->read(), (Volume::State{94, false}));
  // Mute toggles, so it is tried from both states, twice each, and the level has to stay at 40.
  for (bool before : {false, true}) {
    ASSERT_TRUE(volume->setLevel(40) && volume->setMuted(before));
    EXPECT_TRUE(DeskMacro(M::mute).run(devices));
    EXPECT_EQ(volume->read(), (Volume::State{40, !before}));
    EXPECT_TRUE(DeskMacro(M::mute).run(devices));
    EXPECT_EQ(volume->read(), (Volume::State{40, before}));
  }
}

TEST(DeskMacroPictureTest, SymbolsOfTheIconThemeAreTinted) {
  for (const DeskMacro& macro : DeskMacro::allCases()) {
    const std::optional<QImage> icon = macro.icon(32);
    ASSERT_TRUE(icon) << macro.rawValue().toStdString();
    EXPECT_EQ(icon->size(), QSize(32, 32));
    EXPECT_EQ(icon->text(QStringLiteral("Description")), macro.title());
    bool painted = false;
    for (int y = 0; y < icon->height(); ++y)
      for (int x = 0; x < icon->width(); ++x) {
        const QColor c = icon->pixelColor(x, y);
        // Partly transparent pixels at the edges may be off by rounding, so only opaque ones must
        // have the exact tint.
        if (c.alpha() != 255) continue;
        painted = true;
        EXPECT_EQ(c.rgb(), QColor::fromRgbF(0.12f, 0.42f, 0.36f).rgb());
      }
    // Without this a blank icon would pass, as the loop would have compared nothing.
    EXPECT_TRUE(painted);
  }
}

TEST(DeskMacroPictureTest, ThePhonePictureIsA256JpegOnWhiteDrawnOnce) {
  int drawn = 0;
  bool missing = true;
  DeskMacro::setSymbolSource([&](const QString&, int pixels) {
    ++drawn;
    if (missing) return QImage();
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
  });
  // A symbol the theme lacks gives no picture, and nothing is kept.
  EXPECT_FALSE(DeskMacro(M::dimmer).jpeg());
  // How often a missing symbol is asked for is left open, so the later count is taken relative to
  // this one.
  const int afterMissing = drawn;
  EXPECT_GT(afterMissing, 0);
  missing = false;
  const std::optional<QString> first = DeskMacro(M::dimmer).jpeg();
  const std::optional<QString> second = DeskMacro(M::dimmer).jpeg();
  // The lambda refers to locals of this test, so it is replaced before the first ASSERT that could
  // leave early.
  DeskMacro::setSymbolSource({});
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  // Two calls, one drawing: the second answer is the kept picture, while the earlier failure was
  // not kept.
  EXPECT_EQ(drawn, afterMissing + 1);

  QByteArray bytes = QByteArray::fromBase64(first->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  const QImage picture = reader.read();
  ASSERT_EQ(picture.size(), QSize(256, 256));
  // JPEG is lossy, so white and the tint are compared with some slack; 0.05 is about 13 of 255
  // steps.
  EXPECT_GT(qGray(picture.pixel(10, 10)), 245);    // white margin
  EXPECT_GT(qGray(picture.pixel(250, 128)), 245);
  const QColor middle = picture.pixelColor(128, 128);  // the tinted symbol
  EXPECT_NEAR(middle.redF(), 0.12, 0.05);
  EXPECT_NEAR(middle.greenF(), 0.42, 0.05);
  EXPECT_NEAR(middle.blueF(), 0.36, 0.05);
}

}  // namespace
