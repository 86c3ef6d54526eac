#include "tests/link/radio_fixture.h"

namespace {

QJsonObject picture(const QString& name) {
  return {{QStringLiteral("t"), QStringLiteral("programs")}, {QStringLiteral("n"), name},
          {QStringLiteral("icon"), QString(300, 'j')}};
}

std::vector<QString> names(const std::vector<QJsonObject>& messages) {
  std::vector<QString> out;
  for (const QJsonObject& m : messages) {
    const QString n = m.value(QStringLiteral("n")).toString();
    out.push_back(n.isEmpty() ? m.value(QStringLiteral("t")).toString() : n);
  }
  return out;
}

class DeliveryTest : public RadioTest {
protected:
  void SetUp() override {
    RadioTest::SetUp();
    onLink([&] {
      model.pictures[QStringLiteral("phone-a")] = {picture("a1"), picture("a2")};
      model.pictures[QStringLiteral("phone-b")] = {picture("b1")};
    });
    pairPhone(a, QStringLiteral("phone-a"));
    pairPhone(b, QStringLiteral("phone-b"));
  }
};

TEST_F(DeliveryTest, ABurstOfChangesIsDeliveredOnceWithPicturesOneAtATime) {
  radio->broadcastPrograms();
  radio->broadcastPrograms();
  radio->broadcastPrograms();
  ASSERT_TRUE(spinUntil([&] { return heard(b).size() == 4; }));
  // Earlier generations were due earlier and have already given up.
  EXPECT_EQ(onLink([&] { return model.orders; }), 2);
  EXPECT_EQ(names(heard(a)), (std::vector<QString>{"paired", "programs", "widgets", "a1", "a2"}));
  EXPECT_EQ(names(heard(b)), (std::vector<QString>{"paired", "programs", "widgets", "b1"}));
  // Every picture of the first phone goes before those of the second.
  EXPECT_EQ(onLink([&] { return model.given; }), (std::vector<QString>{"a1", "a2", "b1"}));
  EXPECT_EQ(onLink([&] { return model.revoked; }), (std::vector<QString>{"phone-a", "phone-b"}));
}

TEST_F(DeliveryTest, PicturesWaitUntilTheQueueIsEmpty) {
  world->acceptOnly(1);
  radio->broadcastPrograms();
  ASSERT_TRUE(spinUntil([&] { return heard(a).size() == 2; }));  // "programs" went, "widgets" waits
  // The trickle keeps looking without taking a picture.
  for (int i = 0; i < 3; ++i) {
    settle();
    EXPECT_EQ(onLink([&] { return model.pictures[QStringLiteral("phone-a")].size(); }), 2u);
  }
  world->acceptOnly(-1);
  world->ready();
  ASSERT_TRUE(spinUntil([&] { return heard(b).size() == 4; }));
  EXPECT_EQ(names(heard(a)), (std::vector<QString>{"paired", "programs", "widgets", "a1", "a2"}));
}

// A new grid during the trickle starts over, sending again the picture whose
// chunks were discarded, and never leaves a message cut short.
TEST_F(DeliveryTest, ButtonsDuringTheTrickleStartOverWithoutCuttingAMessage) {
  const auto before = world->notifications().size();
  world->acceptOnly(5);  // "programs" and "widgets" to both phones, and a1's first chunk
  radio->broadcastPrograms();
  ASSERT_TRUE(spinUntil([&] { return world->notifications().size() == before + 5; }));
  EXPECT_EQ(onLink([&] { return model.pictures[QStringLiteral("phone-a")].size(); }), 1u);
  say(a, msg({{"t", "buttons"}, {"items", QJsonArray{}}, {"phone", "phone-a"}}));
  world->acceptOnly(-1);
  world->ready();
  ASSERT_TRUE(spinUntil([&] { return heard(b).size() == 6; }));
  EXPECT_EQ(names(heard(a)),
            (std::vector<QString>{"paired", "programs", "widgets", "a1", "programs", "widgets", "a1", "a2"}));
  EXPECT_EQ(names(heard(b)), (std::vector<QString>{"paired", "programs", "widgets", "programs", "widgets", "b1"}));
}

TEST_F(DeliveryTest, WidgetLayoutsGoToEveryPairedPhone) {
  const Central stranger{QUuid::createUuid(), 182};
  world->subscribe(stranger);
  radio->broadcastWidgets();
  ASSERT_TRUE(spinUntil([&] { return heard(a).size() == 2 && heard(b).size() == 2; }));
  EXPECT_EQ(kinds(a).back(), QStringLiteral("widgets"));
  EXPECT_EQ(kinds(b).back(), QStringLiteral("widgets"));
  settle();
  EXPECT_TRUE(heard(stranger).empty());
}

}  // namespace
