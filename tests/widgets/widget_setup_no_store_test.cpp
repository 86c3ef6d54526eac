#include "widgets/widget_setup.h"

#include "tests/fakes/without_secret_service.h"
#include "tests/widgets/setup_fixture.h"

#include <memory>

namespace {

// Without a credential store the settings still work: credentials come from
// an old file or last until the program ends.
class WidgetSetupNoStoreTest : public WithoutSecretService<SetupFixture> {};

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
