// Typing a 200-character text into a focused line edit of this program
// through the accessibility bus: our own time, without the fixed pauses.
// Needs the test desktop (a display and the accessibility bus).
#include "bench/bench_application.h"
#include "platform/accessibility.h"
#include "platform/clipboard.h"
#include "platform/keyboard.h"
#include "typing/injector.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>

#include <benchmark/benchmark.h>

namespace {

// Refuses every text, so a run that fell back to pasting shows as a failure.
class NoClipboard final : public Clipboard {
public:
  Contents save() override { return {}; }
  bool restore(const Contents&) override { return true; }
  bool setText(const QString&) override { return false; }
};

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
  const QString text = QString(QStringLiteral("Grüße aus Köln, ")).repeated(13).left(200);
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

}  // namespace
