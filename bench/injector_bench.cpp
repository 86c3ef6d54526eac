// Typing a 200-character text into a focused line edit through the
// accessibility bus, without the fixed pauses: into one of this program and
// into a GTK entry of another. Needs the test desktop (a display and the
// accessibility bus).
#include "bench/bench_application.h"
#include "platform/input/accessibility.h"
#include "platform/input/clipboard.h"
#include "platform/atspi/focus_tracker.h"
#include "platform/input/keyboard.h"
#include "typing/injector.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

// Refuses every text, so a run that fell back to pasting shows as a failure.
class NoClipboard final : public Clipboard {
public:
  Contents save() override { return {}; }
  bool restore(const Contents&) override { return true; }
  bool setText(const QString&) override { return false; }
};

const QString twoHundredCharacters = QString(QStringLiteral("Grüße aus Köln, ")).repeated(13).left(200);

void injectTwoHundredCharacters(benchmark::State& state) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("needs the test desktop");
    return;
  }
  benchApplication();
  QLineEdit edit;
  edit.setMaxLength(1 << 20);
  edit.show();
  edit.activateWindow();
  edit.setFocus();
  NoClipboard clipboard;
  const Injector::Devices devices{Accessibility::system(), Keyboard::system(), clipboard, [](int) {}};
  const QString& text = twoHundredCharacters;
  // The accessibility bridge announces this window a moment after it shows.
  QDeadlineTimer ready(20000);
  while (!Injector::inject(text, devices)) {
    if (ready.hasExpired()) {
      state.SkipWithError("the focused line edit was not reached through the accessibility bus");
      return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  for (auto _ : state) {
    state.PauseTiming();
    edit.clear();
    state.ResumeTiming();
    if (!Injector::inject(text, devices)) {
      state.SkipWithError("typing fell back to the clipboard");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(injectTwoHundredCharacters)->Unit(benchmark::kMillisecond);

// The next line the process prints, served while it comes.
std::optional<QByteArray> lineFrom(QProcess& process, int seconds) {
  const QDeadlineTimer deadline(seconds * 1000);
  while (!process.canReadLine()) {
    if (deadline.hasExpired() || process.state() != QProcess::Running) return std::nullopt;
    process.waitForReadyRead(20);
    QCoreApplication::processEvents();
  }
  return process.readLine().trimmed();
}

// How many characters the entry held before it was emptied.
std::optional<int> clear(QProcess& entry) {
  entry.write("clear\n");
  const std::optional<QByteArray> line = lineFrom(entry, 20);
  if (!line || !line->startsWith("cleared ")) return std::nullopt;
  return line->mid(8).toInt();
}

// Into a GTK entry of another program, the last of a form of range(0)
// fields: the time per send, and the processor time of this process alone
// (our own share of it).
void injectTwoHundredCharactersIntoGtk(benchmark::State& state) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("needs the test desktop");
    return;
  }
  benchApplication();
  NoClipboard clipboard;
  const Injector::Devices devices{Accessibility::system(), Keyboard::system(), clipboard, [](int) {}};
  // Following the focus from before the entry takes it, as the program does
  // from its first send on.
  FocusTracker::shared().watch();
  QProcess entry;
  entry.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(GTK_ENTRY), QString::number(state.range(0))});
  const auto stop = qScopeGuard([&] {
    entry.closeWriteChannel();
    if (!entry.waitForFinished(5000)) entry.kill();
    entry.waitForFinished(5000);
  });
  if (!entry.waitForStarted(10000) || lineFrom(entry, 60) != QByteArray("ready")) {
    state.SkipWithError("the GTK entry did not start");
    return;
  }
  const QString& text = twoHundredCharacters;
  QDeadlineTimer ready(20000);
  while (!Injector::inject(text, devices)) {
    if (ready.hasExpired()) {
      state.SkipWithError("the GTK entry was not reached through the accessibility bus");
      return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  clear(entry);
  for (auto _ : state) {
    if (!Injector::inject(text, devices)) {
      state.SkipWithError("typing fell back to the clipboard");
      return;
    }
    state.PauseTiming();
    const std::optional<int> held = clear(entry);
    state.ResumeTiming();
    if (held != text.size()) {
      state.SkipWithError("the text did not arrive whole");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(injectTwoHundredCharactersIntoGtk)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
