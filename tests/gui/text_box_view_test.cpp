// The multi-line box with large texts, in the real main window: what it
// shows, what the user does with it, and that the model, the widget and the
// clipboard agree byte for byte.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <thread>

// moc needs none of the tool's own headers (and cannot read the control table).
#ifndef Q_MOC_RUN
#include "app/main_window.h"
#include "toolkit/line_ends.h"
#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "gui/qt_text.h"
#include "gui/qt_toolkit.h"
#include "gui/text_box_view.h"
#include "platform/code_page.h"
#include "tests/toolkit/box_editor_script.h"
#endif

using namespace main_window;

namespace {

constexpr size_t kLines = 200000;  // about 7 MB: several learning slices and a paste in the background

// Lines of ASCII and Chinese with CR LF ends, as the model holds them.
std::string Records(size_t lines) {
  const std::string chinese = platform::Utf8ToCp936("张三----北京");
  std::string text;
  for (size_t i = 0; i < lines; ++i) text += std::to_string(13800000000 + i) + "----" + chinese + "\r\n";
  return text;
}

size_t CountLines(const std::string& text) {
  size_t lines = 1;
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  return lines;
}

}  // namespace

class TextBoxViewTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<gui::QtToolkit> tk_;
  gui::TextBoxView* input_ = nullptr;

  gui::TextBoxView* Box(toolkit::ControlId control) { return dynamic_cast<gui::TextBoxView*>(tk_->Widget(control)); }
  std::string Input() { return tk_->ReadControlText(编辑框_提取_输入); }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(input_, Qt::Key(key), modifiers); }
  void Type(const QString& text) { QTest::sendKeyEvent(QTest::Click, input_, Qt::Key_unknown, text, Qt::NoModifier); }
  // The box shows the model's whole text, line for line.
  void ExpectShowsModel(gui::TextBoxView* box, toolkit::ControlId control) {
    QTRY_VERIFY(tk_->WidgetsCaughtUp());
    const std::string model = tk_->ReadControlText(control);
    QCOMPARE(box->LineCount(), CountLines(model));
    QCOMPARE(box->PlainText(), gui::ToPlatformLines(model));
  }
  bool LastLineInView(gui::TextBoxView* box) {
    const int rows = box->viewport()->height() / box->fontMetrics().lineSpacing();
    return box->FirstLineInView() + size_t(rows) >= box->LineCount();
  }

 private slots:
  void init() {
    tk_ = std::make_unique<gui::QtToolkit>(app::ToolWindows());
    tk_->SetEventHandler([this](toolkit::ControlId control, toolkit::ControlEvent, std::string_view argument) {
      app::HandleMainWindowEvent(*tk_, control, argument);
    });
    tk_->Show();
    app::OnMainWindowCreated(*tk_);
    tk_->SyncAll();
    input_ = Box(编辑框_提取_输入);
    input_->setFocus();
  }
  void cleanup() {
    tk_->WaitForWorkers();
    tk_.reset();
  }

  // The script every front end's box runs through the shared editor, here
  // with this box, Qt's clipboard (LF line ends) and Qt's event loop.
  void theEditorScriptLeavesWhatEveryFrontEndsBoxLeaves() {
    toolkit::testing::BoxUnderTest box{
        input_->Editor(), [this] { return Input(); },
        [] { return std::u16string(gui::Utf16Of(QGuiApplication::clipboard()->text())); },
        [](const std::u16string& text) { QGuiApplication::clipboard()->setText(gui::QStringOf(text)); },
        [this] {
          QVERIFY(QTest::qWaitFor([this] { return input_->Editor().TakesEdits() && tk_->WidgetsCaughtUp(); }, 60000));
        }};
    const std::vector<toolkit::testing::BoxState> seen = toolkit::testing::RunBoxEditorScript(box);
    const std::vector<toolkit::testing::BoxState> expected = toolkit::testing::ExpectedBoxStates();
    const std::vector<toolkit::testing::BoxStep> steps = toolkit::testing::BoxEditorScript();
    QCOMPARE(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) QVERIFY2(seen[i] == expected[i], steps[i].what);
  }

  void aTextSetByAWorkerIsShownWholeAndScrollsToItsEnd() {
    const std::string text = Records(kLines);
    std::thread([&] { tk_->WriteControlText(编辑框_提取_输入, text); }).join();
    ExpectShowsModel(input_, 编辑框_提取_输入);
    QCOMPARE(input_->FirstLineInView(), size_t(0));  // a replaced text shows its start
    Key(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(input_->Editor().Caret(), text.size());
    QVERIFY(LastLineInView(input_));
    QCOMPARE(input_->verticalScrollBar()->value(), input_->verticalScrollBar()->maximum());
  }

  // Pieces cut anywhere, CR LF pairs and double-byte characters included,
  // appended by a worker while the box learns them.
  void outputAppendedInManyPiecesIsShownWholeAtItsEnd() {
    const std::string text = Records(kLines / 4);
    gui::TextBoxView* output = Box(编辑框_提取_输出);
    std::thread worker([&] {
      for (size_t at = 0, piece = 1; at < text.size(); at += piece, piece = piece % 97 + 1) {
        tk_->AppendEditText(编辑框_提取_输出, std::string_view(text).substr(at, piece));
      }
    });
    worker.join();
    ExpectShowsModel(output, 编辑框_提取_输出);
    QCOMPARE(tk_->ReadControlText(编辑框_提取_输出), text);
    QCOMPARE(output->Editor().Caret(), text.size());  // appended output grows at the caret, in view
    QVERIFY(LastLineInView(output));
  }

  void pasteSelectAllAndCopyAgreeWithTheModel() {
    const std::string records = Records(kLines);
    const QString pasted = gui::ToPlatformLines(records);  // LF line ends, as other programs give them
    QGuiApplication::clipboard()->setText(pasted);
    Key(Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY(input_->Editor().TakesEdits());  // the large paste landed
    QCOMPARE(Input(), records);
    ExpectShowsModel(input_, 编辑框_提取_输入);
    QCOMPARE(input_->Editor().Caret(), records.size());

    // A small paste in the middle of the second line.
    input_->Editor().MoveCaretTo(records.find("\r\n") + 2 + 3);
    QGuiApplication::clipboard()->setText(QStringLiteral("插入\n行"));
    Key(Qt::Key_V, Qt::ControlModifier);
    std::string expected = records;
    expected.insert(records.find("\r\n") + 5, platform::Utf8ToCp936("插入\r\n行"));
    QCOMPARE(Input(), expected);

    Key(Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->clear();
    Key(Qt::Key_C, Qt::ControlModifier);  // converted in the background
    QTRY_VERIFY(!QGuiApplication::clipboard()->text().isEmpty());
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, gui::ToPlatformLines(expected));
    std::string back;
    bool lone_cr = false;
    toolkit::AppendLines(back, gui::FromQString(copied), lone_cr);
    QVERIFY(back == Input());  // byte for byte
  }

  void typingEditsTheModelAtOnce() {
    const std::string text = Records(kLines);
    tk_->WriteControlText(编辑框_提取_输入, text);
    tk_->SyncAll();
    Key(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(input_, "ab");
    Type(QStringLiteral("中"));
    Key(Qt::Key_Return);
    std::string expected = text + "ab" + platform::Utf8ToCp936("中") + "\r\n";
    QCOMPARE(Input(), expected);
    QCOMPARE(input_->LineCount(), CountLines(expected));
    Key(Qt::Key_Backspace);  // the line end, CR and LF together
    Key(Qt::Key_Backspace);  // 中, both bytes
    expected = text + "ab";
    QCOMPARE(Input(), expected);
    Key(Qt::Key_Home);
    Key(Qt::Key_Backspace);  // joins the last two lines
    expected = text.substr(0, text.size() - 2) + "ab";
    QCOMPARE(Input(), expected);
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Delete);
    Type(QStringLiteral("9"));
    expected[0] = '9';
    QCOMPARE(Input(), expected);
    QCOMPARE(input_->LineCount(), CountLines(expected));
    QVERIFY(input_->PlainText() == gui::ToPlatformLines(expected));
  }

  // The caret steps over a double-byte character whole, keeps its column
  // across lines, and a click on a character's right half lands beside it.
  void theCaretNeverLandsInsideACharacter() {
    const std::string line = platform::Utf8ToCp936("a中b文字");  // a 中 b 文 字: offsets 0 1 3 4 6, 8 at the end
    tk_->WriteControlText(编辑框_提取_输入, line + "\r\n" + line);
    tk_->SyncAll();
    std::vector<size_t> seen;
    for (int i = 0; i < 7; ++i) {
      seen.push_back(input_->Editor().Caret());
      Key(Qt::Key_Right);
    }
    // over CR LF to the next line's start
    QCOMPARE(seen, (std::vector<size_t>{0, 1, 3, 4, 6, 8, 10}));
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    QCOMPARE(input_->Editor().Caret(), size_t(6));
    Key(Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(input_->Editor().Selection(), (std::pair<size_t, size_t>{4, 6}));
    Key(Qt::Key_Down);
    QCOMPARE(input_->Editor().Caret(), size_t(10 + 4));
    const qreal cell = QFontMetricsF(input_->font()).horizontalAdvance(QLatin1Char('0'));
    QTest::mouseClick(input_->viewport(), Qt::LeftButton, {}, QPoint(int(cell * 2.2), 2));  // inside 中
    QVERIFY(input_->Editor().Caret() == 1 || input_->Editor().Caret() == 3);
  }

  void aVeryLongLineScrollsToItsEnd() {
    std::string line;
    for (int i = 0; i < 200000; ++i) line += platform::Utf8ToCp936(i % 2 ? "中" : "ab");
    tk_->WriteControlText(编辑框_提取_输入, line);
    tk_->SyncAll();
    Key(Qt::Key_End);
    QCOMPARE(input_->Editor().Caret(), line.size());
    QVERIFY(input_->horizontalScrollBar()->value() > 0);
    Key(Qt::Key_Left);
    QCOMPARE(input_->Editor().Caret(), line.size() - 2);  // a double-byte character found by parity, far from the start
    QVERIFY(!input_->viewport()->grab().isNull());
  }

  void droppedFilesAndTextLand() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("记录.txt"));
    const std::string records = Records(kLines / 2);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(platform::Cp936ToUtf8(records)));
    file.close();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = input_->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input_->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input_->viewport(), &drop);
    tk_->WaitForWorkers();
    QCOMPARE(Input(), records);
    ExpectShowsModel(input_, 编辑框_提取_输入);

    QMimeData words;
    words.setText(QStringLiteral("拖入"));
    QDragEnterEvent text_enter(QPoint(1, 1), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input_->viewport(), &text_enter);
    QVERIFY(text_enter.isAccepted());
    QDropEvent text_drop(QPointF(1, 1), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input_->viewport(), &text_drop);
    QCOMPARE(Input(), platform::Utf8ToCp936("拖入") + records);
  }

  // A large paste converts in two halves at once: whatever stands in the
  // middle (a CR LF, a surrogate pair, a lone CR or LF) lands as one pass
  // over the whole text would store it.
  void aLargePasteStoresTheTextWhateverStandsInItsMiddle() {
    const QString half(1 << 20, u'a');
    for (const QString& middle : {QStringLiteral("\r\n"), QString::fromUtf16(u"\U0001F600"), QStringLiteral("\rx"),
                                  QStringLiteral("x\n"), QStringLiteral("\r\r\n\n")}) {
      tk_->WriteControlText(编辑框_提取_输入, "");
      tk_->SyncAll();
      const QString text = half + middle + half;
      QGuiApplication::clipboard()->setText(text);
      Key(Qt::Key_V, Qt::ControlModifier);
      QTRY_VERIFY(input_->Editor().TakesEdits());
      std::string expected;
      bool lone_cr = false;
      toolkit::AppendLines(expected, gui::FromQString(text), lone_cr);
      QVERIFY(Input() == expected);
    }
  }

  // A large copy lands after a later small one: the small one stays on the
  // clipboard. A paste asked for while a copy converts pastes that copy. A
  // large cut takes the bytes before they go.
  void copiesReachTheClipboardInTheOrderMade() {
    const std::string records = Records(kLines);
    tk_->WriteControlText(编辑框_提取_输入, records);
    tk_->SyncAll();
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    input_->Editor().MoveCaretTo(0);
    input_->Editor().MoveCaretTo(5, true);
    Key(Qt::Key_C, Qt::ControlModifier);
    tk_->WaitForWorkers();
    QTest::qWait(50);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("13800"));

    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE(Input(), records + records);
    QTRY_VERIFY(input_->Editor().TakesEdits());  // the paste landed in the view too

    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(Input(), std::string());
    QTRY_VERIFY(QGuiApplication::clipboard()->text() == gui::ToPlatformLines(records + records));
  }

  void aProgramWriteWinsOverAPasteStillConverting() {
    QGuiApplication::clipboard()->setText(gui::ToPlatformLines(Records(kLines)));
    Key(Qt::Key_V, Qt::ControlModifier);
    tk_->WriteControlText(编辑框_提取_输入, "program");
    tk_->WaitForWorkers();
    QTRY_VERIFY(input_->Editor().TakesEdits());
    QCOMPARE(Input(), std::string("program"));
    ExpectShowsModel(input_, 编辑框_提取_输入);
  }
};

QTEST_MAIN(TextBoxViewTest)
#include "text_box_view_test.moc"
