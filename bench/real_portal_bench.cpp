// What sending input through the real desktop portal costs now that every
// Notify call waits for the one before it: a 200-character text by key
// symbols and Ctrl+A chords, on mutter headless with the distribution's
// portals. Prints calls per second; exits 0 with the reason where mutter
// cannot start here, as the real-portal tests skip, and 1 on any other
// failure, the portals' services or the grant included, as those tests fail.
#include "platform/input/keyboard_layout.h"
#include "platform/portal/devices.h"
#include "platform/portal/input.h"
#include "tests/app/portal_dialog.h"
#include "tests/app/wayland_stack.h"
#include "tests/fakes/fake_localed.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/spin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int rounds = 5;
constexpr int chordsPerRound = 50;
constexpr quint16 ansiA = 0;
// Every character and every key goes as a press and a release; a chord
// adds a press and a release of its modifier.
constexpr int callsPerCharacter = 2;
constexpr int callsPerChord = 4;

int fail(const char* what) {
  std::printf("real portal bench: failed: %s\n", what);
  return 1;
}

// The median of `rounds` runs of `work`, as calls per second.
double callsPerSecond(int calls, const std::function<bool()>& work, bool& ok) {
  std::vector<double> rates;
  for (int i = 0; i < rounds && ok; ++i) {
    QElapsedTimer clock;
    clock.start();
    ok = work();
    rates.push_back(calls / (clock.nsecsElapsed() / 1e9));
  }
  std::sort(rates.begin(), rates.end());
  return rates[rates.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TestBus session, system;
  if (session.address().isEmpty() || system.address().isEmpty()) return fail("no D-Bus daemon");
  FakeLocaled localed(system.address(), QStringLiteral("us"));
  if (!localed.publish()) return fail("the layout service could not be published");

  WaylandStack stack(session.address(), system.address());
  if (const QString problem = stack.startCompositor(); !problem.isEmpty()) {
    std::printf("real portal bench: skipped: %s\n", qPrintable(problem));
    return 0;
  }
  if (!stack.startServices()) return fail(qPrintable(stack.problem()));

  QTemporaryDir home;
  PortalInput input({QDBusConnection::connectToBus(session.address(), QStringLiteral("bench")),
                     QStringLiteral("org.freedesktop.portal.Desktop"), home.filePath(QStringLiteral("token.txt"))});
  input.start();
  PortalDialog dialog(stack.accessibilityAddress());
  if (!dialog.grant(60)) return fail("the dialog was not there to grant");
  if (!spinUntil([&] { return input.trusted() || !input.starting(); }, 60) || !input.trusted())
    return fail("the session did not start");

  PortalKeyboard keyboard(input, [] { return KeyboardLayout{QStringLiteral("pc105"), QStringLiteral("us"), {}, {}}; });
  QString text;
  while (text.size() < 200) text += QStringLiteral("The quick brown fox jumps over the lazy dog. ");
  text.truncate(200);

  bool ok = true;
  const double typed = callsPerSecond(int(text.size()) * callsPerCharacter,
                                      [&] { return keyboard.typeCharacters(text); }, ok);
  if (!ok) return fail("the text was not taken");
  const double chords = callsPerSecond(chordsPerRound * callsPerChord, [&] {
    for (int i = 0; i < chordsPerRound; ++i)
      if (!keyboard.tap(ansiA, Keyboard::command)) return false;
    return true;
  }, ok);
  if (!ok) return fail("a chord was not taken");

  std::printf("real portal bench: 200-character text by key symbols: %.0f calls/s (%.0f ms a text, median of %d)\n",
              typed, 1000.0 * text.size() * callsPerCharacter / typed, rounds);
  std::printf("real portal bench: Ctrl+A chords: %.0f calls/s (%.1f ms a chord, median of %d rounds of %d)\n", chords,
              1000.0 * callsPerChord / chords, rounds, chordsPerRound);
  return 0;
}
