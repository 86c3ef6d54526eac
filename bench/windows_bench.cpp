// The settings windows: a later show() with 300 installed programs, one
// repaint of the preview board in the middle of a drag, and one keystroke of
// the symbol search over the whole icon theme.
#include "bench/bench_application.h"
#include "programs/program_map.h"
#include "windows/window_root.h"
#include "windows/preview_board.h"
#include "windows/program_window.h"
#include "windows/symbol_picker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void laterShowWith300Programs(benchmark::State& state) {
  benchApplication();
  QTemporaryDir home;
  const QByteArray saved = qgetenv("XDG_DATA_HOME");
  // The variable is redirected before the map and the window exist, so that a lookup through
  // XDG_DATA_HOME meets the generated entries instead of the user's own.
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  QDir().mkpath(home.filePath(QStringLiteral("applications")));
  for (int i = 0; i < 300; ++i) {
    QFile file(home.filePath(QStringLiteral("applications/program-%1.desktop").arg(i)));
    if (!file.open(QIODevice::WriteOnly)) continue;
    file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Program %1\nIcon=utilities-terminal\nExec=true\n")
                   .arg(i)
                   .toUtf8());
  }
  {
    // The inner block destroys the window and drops this hold on the map before the variable is
    // put back and the temporary folder is deleted.
    auto map = ProgramMap::create(QStringLiteral("ZantovelBluetooth"));
    ProgramWindow window(map);
    // The first show and its events run ahead of the loop, which keeps their one-time cost out of
    // the measurement.
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
      window.show();
      QApplication::processEvents();
    }
    window.finish();
  }
  qputenv("XDG_DATA_HOME", saved);
}
BENCHMARK(laterShowWith300Programs)->Unit(benchmark::kMillisecond);

void midDragRepaint(benchmark::State& state) {
  benchApplication();
  PreviewBoard board;
  board.resize(460, 420);
  board.setColumns(4);
  board.setRows(2);
  QImage icon(128, 128, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::darkCyan);
  std::vector<PreviewBoard::Item> items;
  for (int i = 0; i < 8; ++i) items.push_back({QString::number(i), QStringLiteral("Programm %1").arg(i), icon});
  board.setItems(std::move(items));
  const QPointF from = board.slotRect(0).center(), to = board.slotRect(5).center();
  QMouseEvent press(QEvent::MouseButtonPress, from, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&board, &press);
  // No button causes a move, so that argument is NoButton, while the held buttons still name the
  // left one. No release follows, which leaves the drag open through every iteration.
  QMouseEvent move(QEvent::MouseMove, to, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&board, &move);
  QImage canvas(board.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    board.tick();
    board.render(&canvas);
  }
}
BENCHMARK(midDragRepaint)->Unit(benchmark::kMillisecond);

void searchKeystrokeOverTheTheme(benchmark::State& state) {
  benchApplication();
  SymbolPicker picker;
  picker.show();
  // The two texts take turns (ha, hab, ha and so on) because QLineEdit signals no change when it
  // is given the text it already holds.
  const QString texts[] = {QStringLiteral("ha"), QStringLiteral("hab")};
  int n = 0;
  for (auto _ : state) {
    picker.search()->setText(texts[n++ % 2]);
    picker.applyFilter();
  }
  // The counter describes the last search alone: after one iteration it counts the matches of ha,
  // after two those of hab.
  state.counters["symbols"] = double(picker.shown().size());
  picker.window()->hide();
}
BENCHMARK(searchKeystrokeOverTheTheme)->Unit(benchmark::kMillisecond);

}  // namespace
