#include "language/tongue.h"

#include "language_fixture.h"

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using TongueThreadsTest = LanguageFixture;

// Lookups run on the board, Discord and link queues while the menu stores a
// new choice; each sees one of the languages or, mid-write, the system's.
TEST_F(TongueThreadsTest, LookupsOnOtherThreadsWhileTheChoiceChanges) {
  desktop() = {QStringLiteral("en-US")};
  std::atomic<bool> stop{false};
  std::atomic<int> unexpected{0};
  const QString english = QStringLiteral("Pairing code 1");
  const QString russian = QStringLiteral("Код сопряжения 1");
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const QString text = F(QStringLiteral("Koppelcode %@"), QStringLiteral("1"));
        if (text != english && text != russian) unexpected.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 200; ++i) Tongue::setCode(i % 2 ? QStringLiteral("ru") : QStringLiteral("en"));
  stop.store(true);
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(unexpected.load(), 0);
}

}  // namespace
