#include "bench/bench_application.h"
#include "widgets/widget_book.h"
#include "windows/widget_board_view.h"
#include "windows/widget_list_view.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Board {
  Board() : book(dir.filePath("widgets.txt")) {}
  QTemporaryDir dir;
  WidgetBook book;
};

void send(QWidget& view, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
  QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(&view, &event);
}

// One step of a drag on the board: the move, the file write and the repaint.
void dragStep(benchmark::State& state) {
  benchApplication();
  Board board;
  WidgetBoardView view(board.book);
  QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);
  const QPointF start(40, 40);
  send(view, QEvent::MouseButtonPress, start, Qt::LeftButton);
  bool right = false;
  for (auto _ : state) {
    right = !right;
    send(view, QEvent::MouseMove, start + QPointF(right ? 36 : 0, 0), Qt::LeftButton);
    view.render(&canvas);
  }
  send(view, QEvent::MouseButtonRelease, start, Qt::NoButton);
}
BENCHMARK(dragStep);

// Rebuilding the whole list, as a search keystroke or a tick does.
void listRebuild(benchmark::State& state) {
  benchApplication();
  Board board;
  WidgetListView list(board.book);
  list.resize(364, 400);
  for (auto _ : state) list.reload();
}
BENCHMARK(listRebuild);

}  // namespace
