// The multi-line box with large texts, in the real main window (offscreen).
//
//   text_box_bench [LINES...]     each size in a child process of its own
//                                 (default 100000 300000 1000000 3000000)
//   text_box_bench size LINES [DIR]  one size; with DIR, also a picture of
//                                 the window once the job's output is shown,
//                                 both boxes scrolled to their ends
//
// For each size, on the extraction page, with the event loop running and a
// 1 ms timer measuring its longest stall:
//   set    the records written into the input box (as a program write), until
//          the box knows the whole text and shows its last line after Ctrl+End;
//   key    a character typed at the start and at the end of that text, until
//          painted (the slowest of 20 each);
//   job    the extraction of columns 1, 5 and 7, and how long after "处理完成"
//          the output box shows its whole output, scrolled to its end;
//   memory the process's peak so far against the sizes of the two texts;
//   paste  the same text pasted with Ctrl+V into the emptied box;
//   drop   the same text dropped as a file onto the emptied box;
//   copy   all of it selected and copied, until the clipboard holds it.
// With 300,000 lines or fewer, a stock QPlainTextEdit of the same size, given
// the same text with setPlainText, is the peer.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <string>
#include <thread>

#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "bench/support/bench_support.h"
#include "gui/qt_text.h"
#include "gui/text_box_view.h"
#include "gui/tool_main.h"
#include "platform/code_page.h"

namespace {

using namespace main_window;

struct Timed {
  qint64 ms = 0, longest_stall_ms = 0;
};

// Posts `action` to the event loop and runs the loop until `done` holds;
// the longest gap between two ticks of a 1 ms timer is the longest stall.
Timed RunUntil(const std::function<void()>& action, const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer tick;
  QElapsedTimer clock, since_tick;
  Timed timed;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    timed.longest_stall_ms = std::max(timed.longest_stall_ms, since_tick.restart());
    if (done()) loop.quit();
  });
  QTimer::singleShot(0, [&] {
    clock.start();
    since_tick.start();
    tick.start();
    action();
  });
  loop.exec();
  timed.ms = clock.elapsed();
  return timed;
}

void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
}

// Ctrl+End and a paint: the box's last line on screen.
void ShowEnd(gui::TextBoxView* box) {
  PressKey(box, Qt::Key_End, Qt::ControlModifier);
  box->viewport()->repaint();
}

// The slowest of 20 keystrokes, each until painted.
qint64 SlowestKeystroke(gui::TextBoxView* box) {
  qint64 slowest = 0;
  for (int i = 0; i < 20; ++i) {
    QElapsedTimer clock;
    clock.start();
    PressKey(box, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    box->viewport()->repaint();
    slowest = std::max(slowest, clock.elapsed());
  }
  return slowest;
}

// The peer of a keystroke at the start: one move of a text of `bytes` by a
// byte, the least any contiguous text store must do (the slowest of 20).
qint64 SlowestMoveOf(size_t bytes) {
  std::string text(bytes, 'x');
  text.reserve(bytes + 64);
  qint64 slowest = 0;
  for (int i = 0; i < 20; ++i) {
    QElapsedTimer clock;
    clock.start();
    text.insert(text.begin() + 1, 'y');
    slowest = std::max(slowest, clock.elapsed());
  }
  return slowest;
}

std::string Notes(const char* what, const Timed& timed) {
  char notes[160];
  std::snprintf(notes, sizeof notes, "%s %lld ms, longest stall %lld ms", what, (long long)timed.ms,
                (long long)timed.longest_stall_ms);
  return notes;
}

void RunSize(gui::QtToolkit& tk, size_t lines, const QString& picture_dir) {
  auto* box = dynamic_cast<gui::TextBoxView*>(tk.Widget(编辑框_提取_输入));
  auto* output = dynamic_cast<gui::TextBoxView*>(tk.Widget(编辑框_提取_输出));
  // Shown: the box knows every line (a record text ends in CR LF, so one
  // more, empty line follows the last) and the widgets have nothing to do.
  auto shown = [&tk, box, lines] { return box->LineCount() == lines + 1 && tk.WidgetsCaughtUp(); };
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("records.txt"));
  size_t bytes = 0;
  {
    std::string records = bench::MakeRecords(lines, 12, 1);
    bytes = records.size();
    bench::WriteFile(file.toStdString(), records);
    // Written by a worker, as a job writes: what the event loop meets is the box's own work.
    std::thread writer;
    QElapsedTimer since_written;
    Timed set = RunUntil(
        [&] {
          writer = std::thread([&] {
            tk.WriteControlText(编辑框_提取_输入, records);
            since_written.start();
          });
        },
        shown);
    writer.join();
    Timed painted = RunUntil([&] { ShowEnd(box); }, [] { return true; });
    set.ms += painted.ms;
    const std::string notes = Notes("shown at its end in", set) + ", " + std::to_string(since_written.elapsed()) +
                              " ms of it after the write returned";
    bench::Report("box: set", bytes, lines, set.ms / 1000.0, bench::PeakResidentBytes(), notes);
  }
  PressKey(box, Qt::Key_Home, Qt::ControlModifier);
  const qint64 at_start = SlowestKeystroke(box);
  PressKey(box, Qt::Key_End, Qt::ControlModifier);
  const qint64 at_end = SlowestKeystroke(box);
  std::printf("%-28s slowest keystroke until painted: %lld ms at the start, %lld ms at the end; "
              "moving the text by a byte: %lld ms\n",
              "box: key", (long long)at_start, (long long)at_end, (long long)SlowestMoveOf(bytes));

  tk.SetTicked(选择框5, true);
  tk.SetTicked(选择框7, true);
  const std::string done = platform::Utf8ToCp936("处理完成");
  Timed job = RunUntil([&] { tk.RaiseEvent(按钮4); }, [&] { return tk.ReadControlText(透明标签2) == done; });
  Timed output_shown = RunUntil([] {}, [&tk] { return tk.WidgetsCaughtUp(); });
  ShowEnd(output);
  const size_t output_bytes = tk.ReadControlText(编辑框_提取_输出).size();
  if (!picture_dir.isEmpty()) {
    ShowEnd(box);
    const QString file = QDir(picture_dir).filePath(QStringLiteral("box-%1-lines.png").arg(lines));
    std::printf("%-28s %s: %s\n", "box: picture", file.toLocal8Bit().constData(),
                tk.Window()->grab().save(file) ? "saved" : "NOT SAVED");
  }
  char notes[200];
  std::snprintf(notes, sizeof notes, "job %lld ms (stall %lld ms); output shown %lld ms after 处理完成 (stall %lld ms)",
                (long long)job.ms, (long long)job.longest_stall_ms, (long long)output_shown.ms,
                (long long)output_shown.longest_stall_ms);
  bench::Report("box: job output", output_bytes, lines, (job.ms + output_shown.ms) / 1000.0,
                bench::PeakResidentBytes(), notes);
  const size_t held = bytes + output_bytes;
  std::printf("%-28s peak %.0f MB holding %.0f MB of text: %.2f times\n", "box: memory",
              bench::PeakResidentBytes() / 1e6, held / 1e6, double(bench::PeakResidentBytes()) / double(held));

  tk.WriteControlText(编辑框_提取_输入, "");
  tk.WriteControlText(编辑框_提取_输出, "");
  tk.SyncAll();
  {
    std::string records = bench::ReadFile(file.toStdString());
    QGuiApplication::clipboard()->setText(gui::ToPlatformLines(records));
  }
  box->setFocus();
  Timed paste = RunUntil([&] { PressKey(box, Qt::Key_V, Qt::ControlModifier); }, shown);
  Timed painted = RunUntil([&] { ShowEnd(box); }, [] { return true; });
  paste.ms += painted.ms;
  bench::Report("box: paste", bytes, lines, paste.ms / 1000.0, bench::PeakResidentBytes(), Notes("shown at its end in", paste));
  QGuiApplication::clipboard()->clear();

  tk.WriteControlText(编辑框_提取_输入, "");
  tk.SyncAll();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file)});
  Timed drop = RunUntil(
      [&] {
        QPoint at = box->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box->viewport(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box->viewport(), &dropped);
      },
      shown);
  painted = RunUntil([&] { ShowEnd(box); }, [] { return true; });
  drop.ms += painted.ms;
  bench::Report("box: drop", bytes, lines, drop.ms / 1000.0, bench::PeakResidentBytes(), Notes("shown at its end in", drop));

  QGuiApplication::clipboard()->clear();
  Timed copy = RunUntil(
      [&] {
        PressKey(box, Qt::Key_A, Qt::ControlModifier);
        PressKey(box, Qt::Key_C, Qt::ControlModifier);
      },
      [] { return !QGuiApplication::clipboard()->text().isEmpty(); });
  bench::Report("box: copy", bytes, lines, copy.ms / 1000.0, bench::PeakResidentBytes(),
                Notes("select all and copy, on the clipboard in", copy));
}

// The peer: a stock QPlainTextEdit without wrapping, given the whole text.
void RunPeer(size_t lines) {
  const std::string records = bench::MakeRecords(lines, 12, 1);
  const QString text = gui::ToPlatformLines(records);
  QPlainTextEdit edit;
  edit.setLineWrapMode(QPlainTextEdit::NoWrap);
  edit.resize(762, 160);
  edit.show();
  Timed set = RunUntil(
      [&] {
        edit.setPlainText(text);
        edit.moveCursor(QTextCursor::End);
        edit.viewport()->repaint();
      },
      [] { return true; });
  bench::Report("peer: QPlainTextEdit set", records.size(), lines, set.ms / 1000.0, bench::PeakResidentBytes(),
                Notes("shown at its end in", set));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "size") {
    const size_t lines = std::stoul(argv[2]);
    const QString picture_dir = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString();
    gui::RunTool(argc, argv, [lines, picture_dir](gui::QtToolkit& tk) {
      RunSize(tk, lines, picture_dir);
      QTimer::singleShot(0, tk.Window(), &QWidget::close);
    });
  }
  if (argc == 3 && std::string(argv[1]) == "peer") {
    QApplication app(argc, argv);
    RunPeer(std::stoul(argv[2]));
    return 0;
  }
  std::vector<std::string> sizes(argv + 1, argv + argc);
  if (sizes.empty()) sizes = {"100000", "300000", "1000000", "3000000"};
  for (const std::string& lines : sizes) {
    std::printf("-- %s lines\n", lines.c_str());
    std::fflush(stdout);
    bench::RunChild({argv[0], "size", lines}, false);
    if (std::stoul(lines) <= 300000) bench::RunChild({argv[0], "peer", lines}, false);
  }
  return 0;
}
