#include "widgets/widget_setup.h"

#include "tests/fakes/test_bus.h"
#include "tests/widgets/setup_fixture.h"

#include <memory>

namespace {

// Without a credential store the settings still work: credentials come from
// an old file or last until the program ends. The session bus is a private
// one without service folders, set before anything reaches it (the store's
// library keeps the first bus it meets), so no keyring is started on demand.
class WidgetSetupNoStoreTest : public SetupFixture {
protected:
  static void SetUpTestSuite() {
    bus = new TestBus(false);
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
  }
  static void TearDownTestSuite() {
    delete bus;
    bus = nullptr;
  }
  static TestBus* bus;
};

TestBus* WidgetSetupNoStoreTest::bus = nullptr;

TEST_F(WidgetSetupNoStoreTest, CredentialsFallBackToTheFileAndThisRun) {
  ASSERT_FALSE(bus->address().isEmpty());
  auto none = std::make_shared<Credentials>();
  EXPECT_EQ(none->find("steamKey"), std::nullopt);
  EXPECT_FALSE(none->store("steamKey", "x"));

  put(R"({"steamKey": "clear", "place": "Lima"})");
  WidgetSetup setup(file(), none);
  EXPECT_EQ(setup.read("steamKey"), "clear");
  EXPECT_EQ(setup.read("place"), "Lima");
  EXPECT_FALSE(setup.write("discordSecret", "only-now"));
  EXPECT_EQ(setup.read("discordSecret"), "only-now");
  EXPECT_TRUE(setup.write("place", "Quito"));
  EXPECT_FALSE(bytes().contains("only-now"));
  EXPECT_EQ(stored(), (QJsonObject{{"steamKey", "clear"}, {"place", "Quito"}}));
}

}  // namespace
