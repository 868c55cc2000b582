// The real main window, driven through its widgets as a user would.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QtTest>

// moc needs none of the tool's own headers (and cannot read the control table).
#ifndef Q_MOC_RUN
#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "update/update_window_controls.h"
#include "platform/code_page.h"
#include "gui/qt_text.h"
#include "gui/qt_toolkit.h"
#include "gui/text_box_view.h"
#endif

using namespace main_window;

class MainWindowGuiTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<gui::QtToolkit> tk_;

  template <typename W>
  W* Get(toolkit::ControlId control) {
    return qobject_cast<W*>(tk_->Widget(control));
  }
  gui::TextBoxView* Edit(toolkit::ControlId control) { return dynamic_cast<gui::TextBoxView*>(tk_->Widget(control)); }

  // The width a control gives its caption, from the style's own rectangles:
  // what is left beside a check box's or radio button's mark, inside a
  // button's frame, in a label, after a group box's title starts. -1 for a
  // control without a caption.
  static int CaptionRoom(QWidget* widget) {
    QStyle* style = widget->style();
    auto button_room = [&](QAbstractButton* button, QStyle::SubElement contents) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      return style->subElementRect(contents, &option, button).width();
    };
    if (auto* box = qobject_cast<QCheckBox*>(widget)) return button_room(box, QStyle::SE_CheckBoxContents);
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) return button_room(radio, QStyle::SE_RadioButtonContents);
    if (auto* button = qobject_cast<QPushButton*>(widget)) return button_room(button, QStyle::SE_PushButtonContents);
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->contentsRect().width();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      QStyleOptionGroupBox option;
      option.initFrom(group);
      option.text = group->title();
      option.subControls = QStyle::SC_GroupBoxLabel;
      option.textAlignment = group->alignment();
      const QRect title = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
      return group->width() - title.left();
    }
    return -1;
  }

  static QString Caption(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    return {};
  }

  // The captions of `window`'s controls on screen now that are wider than
  // the room their control gives them, each with both widths.
  QStringList CutCaptions(toolkit::WindowId window) {
    QStringList cut;
    const size_t count = tk_->Model(window).Spec().controls.size();
    for (size_t i = 1; i < count; ++i) {
      QWidget* widget = tk_->Widget(toolkit::ControlId{window, uint16_t(i)});
      if (!widget || !widget->isVisible() || Caption(widget).isEmpty()) continue;
      const int width = widget->fontMetrics().horizontalAdvance(Caption(widget)), room = CaptionRoom(widget);
      if (width > room) cut << QStringLiteral("%1 (%2 > %3)").arg(Caption(widget)).arg(width).arg(room);
    }
    return cut;
  }

  void DropFiles(gui::TextBoxView* edit, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QPoint at = edit->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &drop);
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
  }
  void cleanup() {
    tk_->WaitForWorkers();
    tk_.reset();
  }

  void windowAsDescribed() {
    QWidget* window = tk_->Window();
    QCOMPARE(window->windowTitle(), QStringLiteral("穹溪文本处理工具 V1"));
    QCOMPARE(window->frameGeometry(), QRect(50, 50, 800, 586));
    auto* tabs = Get<QTabWidget>(选择夹1);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("文本分隔"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("文本合并"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("帮助反馈"));
    for (auto box : {选择框1, 选择框11, 选择框22, 选择框23, 选择框24}) QVERIFY(Get<QCheckBox>(box)->isChecked());
    QVERIFY(!Get<QCheckBox>(选择框2)->isChecked());
    QVERIFY(Get<QRadioButton>(单选框2)->isChecked());
    QVERIFY(!Get<QRadioButton>(单选框1)->isChecked());
    for (auto box : {编辑框_提取_分隔符旧, 编辑框_提取_分隔符新, 编辑框_提取_分隔符旧1, 编辑框_提取_分隔符新1}) {
      QCOMPARE(Get<QLineEdit>(box)->text(), QStringLiteral("----"));
      QCOMPARE(Get<QLineEdit>(box)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }
    QCOMPARE(Edit(编辑框_提取_输入)->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(Get<QLabel>(透明标签10)->styleSheet().contains("underline"));
  }

  // Each page rendered, every caption must fit its control, the status
  // labels with the longest texts they take, and so in the update window.
  void everyCaptionFitsItsControl() {
    tk_->WriteControlText(透明标签2, platform::Utf8ToCp936("处理完成"));
    tk_->WriteControlText(透明标签9, platform::Utf8ToCp936("复制成功"));
    tk_->SyncAll();
    auto* tabs = Get<QTabWidget>(选择夹1);
    for (int page : {0, 1}) {  // the third holds the web view alone, which would start the browser engine
      tabs->setCurrentIndex(page);
      tk_->Window()->grab();  // laid out and polished as on screen
      const QStringList cut = CutCaptions(kWindow);
      QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(page + 1) + cut.join(QStringLiteral(", "))));
    }
    QWidget* update = tk_->Window(update_window::kWindow);
    update->show();
    update->grab();
    const QStringList cut = CutCaptions(update_window::kWindow);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    update->hide();
  }

  // The window's sizes are its outer sizes, frame included, and its client
  // area what remains inside: the status bar lies along the client area's
  // foot, across it, and shows as a bar of its own.
  void theStatusBarLiesAlongTheFoot() {
    QWidget* window = tk_->Window();
    auto* bar = Get<QStatusBar>(状态条1);
    QCOMPARE(window->frameGeometry().size(), QSize(800, 586));
    QCOMPARE(bar->geometry(), QRect(0, window->height() - 20, window->width(), 20));
    const QImage image = window->grab().toImage();
    const QColor background = image.pixelColor(window->width() / 2, bar->y() - 3);
    bool drawn = false;
    for (int y = bar->y(); y < bar->y() + bar->height(); ++y) {
      drawn = drawn || image.pixelColor(window->width() / 2, y) != background;
    }
    QVERIFY2(drawn, "the status bar cannot be told from the window's background");
  }

  // Texts from the service are shown as they are: no markup, no mnemonic.
  void linkTextsAreShownAsTheyAre() {
    const QString text = QStringLiteral("点击<b>这里</b> & <img src=x>看看");
    tk_->WriteControlText(透明标签10, gui::FromQString(text));
    tk_->SyncAll();
    auto* label = Get<QLabel>(透明标签10);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), text);
    // Drawn with its tags: as wide as the whole text, which markup would not be.
    QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(text));
  }

  void typingAndProcessing() {
    gui::TextBoxView* input = Edit(编辑框_提取_输入);
    input->setFocus();
    QTest::keyClicks(input, "a----b----c");
    QTest::keyClick(input, Qt::Key_Return);
    QTest::keyClicks(input, "d----e");
    QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QStringLiteral("中"), Qt::NoModifier);
    Get<QCheckBox>(选择框2)->click();
    QTest::mouseClick(Get<QPushButton>(按钮4), Qt::LeftButton);
    QTRY_COMPARE(Get<QLabel>(透明标签2)->text(), QStringLiteral("处理完成"));
    QTRY_COMPARE(Edit(编辑框_提取_输出)->PlainText(), QStringLiteral("a----b\nd----e中\n"));
    QCOMPARE(tk_->ReadControlText(编辑框_提取_输出), gui::FromQString("a----b\r\nd----e中\r\n"));
    QVERIFY(Edit(编辑框_提取_输出)->isEnabled());
  }

  void samplesAndClearThroughTheWindow() {
    QTest::mouseClick(Get<QPushButton>(按钮5), Qt::LeftButton);
    QTRY_COMPARE(Get<QLabel>(透明标签2)->text(), QStringLiteral("处理完成"));
    QTRY_COMPARE(Edit(编辑框_提取_输出)->PlainText(), QStringLiteral("1----5----7\n1----5----7\n"));
    QVERIFY(Get<QCheckBox>(选择框5)->isChecked());
    QTest::mouseClick(Get<QPushButton>(按钮8), Qt::LeftButton);
    QTRY_COMPARE(Get<QLabel>(透明标签9)->text(), QStringLiteral("处理完成"));
    QTRY_VERIFY(Edit(编辑框_合并_输出1)->PlainText().startsWith(QStringLiteral("123456----v0fo7ne6----")));
    QCOMPARE(Edit(编辑框_合并_输出1)->LineCount(), 3u);  // two lines and the empty one after the last line end
    QTest::mouseClick(Get<QPushButton>(按钮1), Qt::LeftButton);
    QTest::mouseClick(Get<QPushButton>(按钮3), Qt::LeftButton);
    QTest::mouseClick(Get<QPushButton>(按钮11), Qt::LeftButton);
    QTRY_COMPARE(Edit(编辑框_提取_输出)->PlainText(), QString());
    QTRY_COMPARE(Edit(编辑框_提取_输入)->PlainText(), QString());
    QTRY_COMPARE(Edit(编辑框_合并_输出1)->PlainText(), QString());
    tk_->SyncAll();
    QCOMPARE(Get<QLabel>(透明标签2)->text(), QString());
    QCOMPARE(Get<QLabel>(透明标签9)->text(), QStringLiteral("处理完成"));  // the merge's 清空 keeps its status
  }

  void pastedLinuxLinesReadBackAsCrLf() {
    Edit(编辑框_合并_输入1)->Editor().Type(u"x\ny\n");
    QCOMPARE(tk_->ReadControlText(编辑框_合并_输入1), std::string("x\r\ny\r\n"));
  }

  void aLargePasteLandsFromTheBackground() {
    tk_->WriteControlText(透明标签2, "s");
    QString line = QStringLiteral("人脸----1234567890----abcdefghij\n");
    QString big;
    for (int i = 0; i < 60000; ++i) big += line;  // about 2 million characters
    QGuiApplication::clipboard()->setText(big);
    gui::TextBoxView* input = Edit(编辑框_提取_输入);
    input->setFocus();
    input->Editor().Paste();
    std::string expected = gui::FromQString(big);
    for (size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2) expected.insert(at, 1, '\r');
    QVERIFY(!input->Editor().TakesEdits());  // converting
    QTRY_VERIFY(input->Editor().TakesEdits());
    QCOMPARE(tk_->ReadControlText(编辑框_提取_输入), expected);
    QCOMPARE(tk_->ReadControlText(透明标签2), std::string());  // a user edit: the status clears
    QTRY_COMPARE_WITH_TIMEOUT(input->LineCount(), 60001u, 30000);
  }

  void typingClearsTheExtractionStatus() {
    tk_->WriteControlText(透明标签2, "s");
    tk_->SyncAll();
    QTest::keyClicks(Edit(编辑框_提取_输入), "z");
    QCOMPARE(tk_->ReadControlText(透明标签2), std::string());
  }

  void copyGoesToTheClipboardInThePlatformsForm() {
    tk_->WriteControlText(编辑框_合并_输出1, gui::FromQString("第一\r\n第二\r\n"));
    QTest::mouseClick(Get<QPushButton>(按钮10), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("第一\n第二\n"));
    tk_->SyncAll();
    QCOMPARE(Get<QLabel>(透明标签9)->text(), QStringLiteral("复制成功"));
  }

  void droppedFilesLoad() {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("数据.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF" "人脸----1\r\n");
    file.close();
    gui::TextBoxView* box = Edit(编辑框_合并_输入2);
    DropFiles(box, {QUrl::fromLocalFile(path)});
    tk_->WaitForWorkers();  // a worker loads the file
    QCOMPARE(tk_->ReadControlText(编辑框_合并_输入2), gui::FromQString("人脸----1\r\n"));
    tk_->SyncAll();
    QCOMPARE(box->PlainText(), QStringLiteral("人脸----1\n"));
    DropFiles(box, {QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)});
    tk_->WaitForWorkers();
    QCOMPARE(tk_->ReadControlText(编辑框_合并_输入2), std::string());
  }

  // What the user does after a drop comes after it, however long the file
  // takes to load: a later drop wins, a clear stays, and a job started after
  // the drop works on the dropped text.
  void dropsKeepTheUsersOrder() {
    QTemporaryDir dir;
    QByteArray records;
    std::string expected;
    for (int i = 0; i < 500000; ++i) {
      records += "k" + QByteArray::number(i) + "----值" + QByteArray::number(i) + "\n";
      expected += "k" + std::to_string(i) + "\r\n";
    }
    const QString large = dir.filePath(QStringLiteral("large.txt")), small = dir.filePath(QStringLiteral("small.txt"));
    for (const auto& [path, bytes] : {std::pair(large, records), std::pair(small, QByteArray("小----1\n"))}) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
    gui::TextBoxView* box = Edit(编辑框_提取_输入);

    DropFiles(box, {QUrl::fromLocalFile(large)});
    DropFiles(box, {QUrl::fromLocalFile(small)});
    tk_->WaitForWorkers();
    QVERIFY2(tk_->ReadControlText(编辑框_提取_输入) == gui::FromQString("小----1\r\n"), "the later drop");

    DropFiles(box, {QUrl::fromLocalFile(large)});
    QTest::mouseClick(Get<QPushButton>(按钮3), Qt::LeftButton);  // 清空
    tk_->WaitForWorkers();
    QVERIFY2(tk_->ReadControlText(编辑框_提取_输入).empty(), "the clear after the drop");

    DropFiles(box, {QUrl::fromLocalFile(large)});
    QTest::mouseClick(Get<QPushButton>(按钮4), Qt::LeftButton);  // 处理
    tk_->WaitForWorkers();
    QCOMPARE(tk_->ReadControlText(编辑框_提取_输出).size(), expected.size());
    QVERIFY(tk_->ReadControlText(编辑框_提取_输出) == expected);
  }

  // Starts both jobs on `lines` lines each, then ticks one more column on
  // each page and types into both new-separator boxes, ending with "#" and
  // "@". False when a job was over before the typing was.
  bool ChangeSettingsWhileJobsRun(int lines) {
    for (auto box : {选择框3, 选择框12}) {
      tk_->SetTicked(box, false);
      Get<QCheckBox>(box)->setChecked(false);
    }
    for (auto box : {编辑框_提取_分隔符新, 编辑框_提取_分隔符新1}) tk_->WriteControlText(box, "----");
    for (auto box : {编辑框_提取_输出, 编辑框_合并_输出1, 透明标签2, 透明标签9}) tk_->WriteControlText(box, "");
    std::string extraction, merge;
    for (int i = 0; i < lines; ++i) extraction += "a----b----c\r\n";
    for (int i = 0; i < lines; ++i) merge += "k----x\r\n";
    tk_->WriteControlText(编辑框_提取_输入, extraction);
    tk_->WriteControlText(编辑框_合并_输入1, merge);
    tk_->WriteControlText(编辑框_合并_输入2, "k----p----q----r\r\n");
    // The buttons that the last attempt's jobs enabled again must be enabled
    // on screen too, or the clicks go nowhere.
    tk_->SyncAll();
    QTest::mouseClick(Get<QPushButton>(按钮4), Qt::LeftButton);
    QTest::mouseClick(Get<QPushButton>(按钮9), Qt::LeftButton);
    for (QDeadlineTimer started(60000); !started.hasExpired();) {
      if (!tk_->ReadControlText(编辑框_提取_输出).empty() && !tk_->ReadControlText(编辑框_合并_输出1).empty()) break;
      QThread::yieldCurrentThread();
    }

    Get<QCheckBox>(选择框3)->click();
    Get<QCheckBox>(选择框12)->click();
    // Both workers now read the new separators for every line, and every
    // keystroke is a user edit that they may read at any moment.
    for (int k = 0; k < 1000; ++k) {
      for (auto [box, separator] : {std::pair{编辑框_提取_分隔符新, "#"}, std::pair{编辑框_提取_分隔符新1, "@"}}) {
        QLineEdit* line = Get<QLineEdit>(box);
        line->selectAll();
        QTest::keyClicks(line, k % 2 ? separator : "+-");
      }
    }
    return !tk_->IsEnabled(按钮4) && !tk_->IsEnabled(按钮9);
  }

  // The separators and check boxes are read again for every line, so a user
  // may change them while both jobs run; the lines after the change use the
  // new values.
  void separatorsAndColumnsChangeWhileJobsRun() {
    const std::string done = gui::FromQString(QStringLiteral("处理完成"));
    bool while_running = false;
    // A busy machine may type slower than the jobs run: then again with
    // longer texts.
    for (int attempt = 0, lines = 300000; attempt < 4 && !while_running; ++attempt, lines *= 2) {
      while_running = ChangeSettingsWhileJobsRun(lines);
      QTRY_VERIFY_WITH_TIMEOUT(tk_->ReadControlText(透明标签2) == done && tk_->ReadControlText(透明标签9) == done,
                               300000);
    }
    QVERIFY(while_running);
    const std::string extracted = tk_->ReadControlText(编辑框_提取_输出);
    const std::string merged = tk_->ReadControlText(编辑框_合并_输出1);
    QVERIFY(extracted.starts_with("a\r\n"));
    QVERIFY(extracted.ends_with("\r\na#c\r\n"));
    QVERIFY(merged.starts_with("k----p----q----r\r\n"));
    QVERIFY(merged.ends_with("\r\nk@p@q@r@x\r\n"));
  }

  void longOutputIsShownWhole() {
    std::string line(100, 'x');
    line += "\r\n";
    std::string many;
    for (int i = 0; i < 20000; ++i) many += line;
    tk_->WriteControlText(编辑框_提取_输出, many);  // 2 MB
    QCOMPARE(tk_->ReadControlText(编辑框_提取_输出), many);  // reads see it at once
    QTRY_COMPARE_WITH_TIMEOUT(Edit(编辑框_提取_输出)->LineCount(), 20001u, 20000);
  }
};

QTEST_MAIN(MainWindowGuiTest)
#include "main_window_gui_test.moc"
