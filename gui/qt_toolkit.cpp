/*
 * Builds Qt widgets for the controls of every window in the list and keeps them following the
 * control models. The constructor builds each window's widgets in table order, attaches itself as
 * each model's view, applies every control once and syncs. After that, ControlChanged schedules at
 * most one deferred Sync at a time through sync_scheduled_, and Sync applies only the controls the
 * model reports as changed. User input flows the other way: ConnectUserInput wires clicks, edits
 * and label presses straight into the model or RaiseEvent. Screen work from other threads goes
 * through RunOnUiThread, which blocks, or PostToUiThread, which does not.
 */
#include "gui/qt_toolkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>

#ifdef QXTXT_HAVE_WEBENGINE
#include <QWebEngineView>
#endif

#include "gui/qt_text.h"
#include "gui/text_box_view.h"

namespace gui {

using toolkit::ControlEvent;
using toolkit::ControlId;
using toolkit::ControlKind;
using toolkit::ControlSpec;
using toolkit::WindowId;

namespace {

// The delay of the single-shot timer in ControlChanged: every model change made within these 16 ms
// is gathered into one Sync, about 60 a second.
constexpr int kFrameMs = 16;  // widgets follow the model at screen rate

// Reports left mouse presses on a label.
class PressFilter : public QObject {
 public:
  // The parent owns the filter; ConnectUserInput passes the label itself, so the filter is deleted
  // with the label.
  PressFilter(QObject* parent, std::function<void()> pressed) : QObject(parent), pressed_(std::move(pressed)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only a left press calls pressed_. The event still goes on to the base filter, which does not
    // consume it, so the label sees the press as usual.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      pressed_();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> pressed_;
};

// Ends a window's modal run when the window is closed.
class CloseFilter : public QObject {
 public:
  CloseFilter(QObject* parent, std::function<void()> closed) : QObject(parent), closed_(std::move(closed)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Every Close event calls closed_ without consuming it, so the window still closes normally.
    if (event->type() == QEvent::Close) closed_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> closed_;
};

// Lays a top-level window out as its table says, frame included: the
// table's size is the window's outer size, so the client area is sized again
// whenever the frame becomes known or changes (a window manager frames a
// window only once it is shown), and a status bar lies along the client
// area's foot, across it, as status bars do.
class OuterFrame : public QObject {
 public:
  // Parented to the window, so it lives and dies with it, and it filters that window's own events.
  OuterFrame(QWidget* window, QSize outer, QWidget* status_bar)
      : QObject(window), window_(window), outer_(outer), status_bar_(status_bar) {
    window->installEventFilter(this);
    // Over the tab control, whose table size reaches past the window's foot.
    if (status_bar_) status_bar_->raise();
  }
  bool eventFilter(QObject*, QEvent* event) override {
    // Show and Move are where a frame becomes known or changes; returning false leaves every event
    // to the window as usual.
    if (event->type() == QEvent::Show || event->type() == QEvent::Move) FitToFrame();
    if (event->type() == QEvent::Resize && status_bar_) {
      // Keeps the bar full width at the bottom: a 400×300 client area with a 20 px bar gives the
      // geometry (0, 280, 400, 20).
      status_bar_->setGeometry(0, window_->height() - status_bar_->height(), window_->width(), status_bar_->height());
    }
    return false;
  }

 private:
  void FitToFrame() {
    // The frame's extra size, outer size minus client size. Before a window manager frames the
    // window this is 0×0, so the client area keeps the full table size.
    const QSize frame = window_->frameGeometry().size() - window_->size();
    // frame_ starts at (-1, -1), so the first Show always resizes; later Moves with the same frame
    // do nothing. For example, an outer size of 500×400 with an 8×30 frame gives a 492×370 client
    // area.
    if (frame == frame_) return;
    frame_ = frame;
    window_->resize(outer_ - frame);
  }

  QWidget* window_;
  const QSize outer_;
  QWidget* status_bar_;
  QSize frame_{-1, -1};  // the frame the client area was last sized for
};

QString Caption(const ControlSpec& spec) {
  // Reads the spec's caption bytes as UTF-8, directly and not through ToQString.
  return QString::fromUtf8(reinterpret_cast<const char*>(spec.text.data()), qsizetype(spec.text.size()));
}

// Without the web engine this is a framed, centred label. ShowWebPage casts to QWebEngineView only
// under the same macro, so the label is never cast.
QWidget* MakeWebView(QWidget* parent) {
#ifdef QXTXT_HAVE_WEBENGINE
  return new QWebEngineView(parent);
#else
  auto* fallback = new QLabel(QStringLiteral("网页视图不可用（未编译浏览器组件）"), parent);
  fallback->setAlignment(Qt::AlignCenter);
  fallback->setFrameShape(QFrame::Box);
  return fallback;
#endif
}

}  // namespace

QtToolkit::QtToolkit(toolkit::WindowList windows) : InMemoryToolkit(windows) {
  // Every window is built before any Apply, because Apply reads the widgets through Widget().
  widgets_.resize(windows.size());
  for (size_t w = 0; w < windows.size(); ++w) {
    BuildWindow(WindowId(w));
    Model(WindowId(w)).AttachView(this);
  }
  ForEachControl([this](ControlId id) { Apply(id); });
  SyncAll();
}

QtToolkit::~QtToolkit() {
  for (size_t w = 0; w < widgets_.size(); ++w) {
    // Detaches first, so a model change made during teardown cannot reach ControlChanged. Deleting
    // the top widget deletes its Qt children, and their QPointer entries become null.
    Model(WindowId(w)).AttachView(nullptr);
    delete widgets_[w][0].data();
  }
}

QWidget* QtToolkit::Window(WindowId window) const { return widgets_[size_t(window)][0]; }

QWidget* QtToolkit::Widget(ControlId control) const { return widgets_[size_t(control.window)][control.index]; }

void QtToolkit::BuildWindow(WindowId window) {
  const auto& controls = Model(window).Spec().controls;
  std::vector<QPointer<QWidget>>& widgets = widgets_[size_t(window)];
  widgets.resize(controls.size());
  // Controls go in table order and parents are looked up in widgets already built, so a parent
  // must come before its children. Index 0 is taken as the top-level window.
  for (size_t i = 0; i < controls.size(); ++i) {
    ControlId id{window, uint16_t(i)};
    const ControlSpec& spec = controls[i];
    QWidget* parent = spec.parent < 0 ? nullptr : widgets[spec.parent].data();
    QWidget* widget = MakeWidget(id, parent);
    widgets[i] = widget;
    // A control without a widget (a drop object) gets no geometry and no input connections.
    if (!widget) continue;
    if (spec.kind == ControlKind::kTabPage) {
      // A page's parent is cast to a tab control, so a tab page must sit directly under one.
      static_cast<QTabWidget*>(parent)->addTab(widget, Caption(spec));
    } else if (spec.kind != ControlKind::kWindow) {
      widget->setGeometry(spec.place.left, spec.place.top, spec.place.width, spec.place.height);
    }
    ConnectUserInput(id, widget);
  }
  QWidget* top = widgets[0];
  QFont font = top->font();
  font.setPointSize(9);  // the size the control places were made for
  top->setFont(font);
  const auto& place = controls[0].place;
  top->move(place.left, place.top);  // a top-level window's position is its frame's
  // This is only a first size. OuterFrame sizes the client area again once the frame is known.
  top->resize(place.width, place.height);
  QWidget* status_bar = nullptr;
  for (size_t i = 0; i < controls.size(); ++i) {
    // If several status bars are listed, the last one in the table is the one kept along the foot.
    if (controls[i].kind == ControlKind::kStatusBar) status_bar = widgets[i];
  }
  new OuterFrame(top, QSize(place.width, place.height), status_bar);
}

QWidget* QtToolkit::MakeWidget(ControlId control, QWidget* parent) {
  const ControlSpec& spec = ModelOf(control).SpecOf(control);
  switch (spec.kind) {
    case ControlKind::kWindow:
      return new QWidget(nullptr);
    case ControlKind::kStatusBar: {
      auto* bar = new QStatusBar(parent);
      bar->setStyleSheet(QStringLiteral("QStatusBar { border-top: 1px solid palette(dark); }"));
      return bar;
    }
    case ControlKind::kTabControl:
      return new QTabWidget(parent);
    case ControlKind::kTabPage:
      return new QWidget(parent);
    case ControlKind::kGroupBox:
      return new QGroupBox(Caption(spec), parent);
    case ControlKind::kLabel: {
      // Labels show texts from the service too: never as rich text.
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      if (spec.style & toolkit::kLink) {
        label->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
        label->setCursor(Qt::PointingHandCursor);
      }
      if (spec.style & toolkit::kStatus) label->setStyleSheet(QStringLiteral("color: green;"));
      return label;
    }
    case ControlKind::kButton:
      return new QPushButton(Caption(spec), parent);
    case ControlKind::kCheckBox: {
      // The mark close to its caption, as Windows draws it (so radio buttons
      // too): "第10列" takes all but a few pixels of its box's 56.
      auto* box = new QCheckBox(Caption(spec), parent);
      box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
      return box;
    }
    case ControlKind::kRadioButton: {
      auto* radio = new QRadioButton(Caption(spec), parent);
      radio->setStyleSheet(QStringLiteral("QRadioButton { spacing: 2px; }"));
      return radio;
    }
    case ControlKind::kEditBox: {
      if (!(spec.style & toolkit::kMultiLine)) {
        auto* line = new QLineEdit(parent);
        if (spec.style & toolkit::kCentred) line->setAlignment(Qt::AlignCenter);
        return line;
      }
      // A multi-line box reads the model's text itself rather than through Apply setting text.
      auto* box = new TextBoxView(ModelOf(control), control, parent);
      box->Editor().read_only = spec.style & toolkit::kReadOnly;
      if (spec.style & toolkit::kVerticalOnly) box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      return box;
    }
    case ControlKind::kDropObject:
      // No widget for a drop object, which is why BuildWindow and Apply check for null.
      return nullptr;
    case ControlKind::kWebView:
      return MakeWebView(parent);
    case ControlKind::kProgressBar:
      return new QProgressBar(parent);
  }
  return nullptr;
}

void QtToolkit::ConnectUserInput(ControlId control, QWidget* widget) {
  const ControlSpec& spec = ModelOf(control).SpecOf(control);
  // clicked is emitted only on user action and not by setChecked, so Apply's setChecked never
  // echoes back into the model.
  auto raise = [this, control] { RaiseEvent(control); };
  switch (spec.kind) {
    case ControlKind::kButton:
      connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this, raise);
      break;
    case ControlKind::kCheckBox:
      connect(static_cast<QCheckBox*>(widget), &QCheckBox::clicked, this,
              [this, control](bool ticked) { ModelOf(control).SetTicked(control, ticked); });
      break;
    case ControlKind::kRadioButton:
      connect(static_cast<QRadioButton*>(widget), &QRadioButton::clicked, this,
              [this, control] { ModelOf(control).SetTicked(control, true); });
      break;
    case ControlKind::kLabel:
      // Only labels whose spec asks for a left mouse press get a filter.
      if (spec.event == ControlEvent::kLeftMousePressed) widget->installEventFilter(new PressFilter(widget, raise));
      break;
    case ControlKind::kEditBox:
      if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        // Stored at once, without the edited mark: a worker that saw the mark
        // would ask for a sync from a widget that keeps no pending edit.
        connect(line, &QLineEdit::textEdited, this,
                [this, control](const QString& text) { ModelOf(control).WriteText(control, FromQString(text)); });
      } else {
        // The multi-line box reports edits through the hooks the in-memory toolkit gives for it.
        static_cast<TextBoxView*>(widget)->Editor().hooks = HooksOfBox(control);
      }
      break;
    default:
      break;
  }
}

void QtToolkit::ShowWindow(WindowId window) {
  std::vector<QPointer<QWidget>>& widgets = widgets_[size_t(window)];
  // Shown first, so the tab headers have their real size before the offsets are measured.
  widgets[0]->show();
  // Page places count from the tab control's corner, tab headers included;
  // Qt counts from below the headers, so move page children by the offset.
  const auto& controls = Model(window).Spec().controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    const ControlSpec& spec = controls[i];
    if (!widgets[i] || spec.parent < 0 || controls[spec.parent].kind != ControlKind::kTabPage) continue;
    QWidget* page = widgets[spec.parent];
    // The page's corner measured in the tab control, the page's parent. With a 24 px header, a
    // child placed at top 30 moves to y 6 within the page.
    QPoint origin = page->mapTo(widgets[controls[spec.parent].parent], QPoint(0, 0));
    widgets[i]->move(spec.place.left - origin.x(), spec.place.top - origin.y());
  }
}

void QtToolkit::RunMainWindow(WindowId window) {
  ShowWindow(window);
  // Created is raised after the window is shown and before the event loop runs; Destroyed is
  // raised after QApplication::exec returns.
  RaiseWindowEvent(window, ControlEvent::kCreated);
  QApplication::exec();
  RaiseWindowEvent(window, ControlEvent::kDestroyed);
}

void QtToolkit::RunModalWindow(WindowId window, WindowId owner) {
  QWidget* dialog = Window(window);
  const QPoint place = dialog->pos();
  const QSize size = dialog->size();
  // setParent hides the widget and may lose its place, so the position and size saved above are
  // restored.
  dialog->setParent(Window(owner), Qt::Dialog);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->move(place);
  dialog->resize(size);
  QEventLoop loop;
  // The filter captures the local loop by reference. It is deleted right after the loop ends, so
  // it never outlives the loop.
  auto* filter = new CloseFilter(dialog, [&loop] { loop.quit(); });
  dialog->installEventFilter(filter);
  ShowWindow(window);
  RaiseWindowEvent(window, ControlEvent::kCreated);
  loop.exec();
  delete filter;
  RaiseWindowEvent(window, ControlEvent::kDestroyed);
}

void QtToolkit::CloseWindow(WindowId window) {
  // May be called from any thread; closing sends the Close event that ends a modal run.
  RunOnUiThread([this, window] { Window(window)->close(); });
}

void QtToolkit::ControlChanged(ControlId) {
  // exchange hands back the old value, so only the first change since the last Sync schedules one.
  // The timer is started from a queued call on this object's thread, so it runs on the
  // user-interface thread.
  if (sync_scheduled_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this, [this] { QTimer::singleShot(kFrameMs, this, [this] { Sync(false); }); }, Qt::QueuedConnection);
}

void QtToolkit::SyncAll() { Sync(true); }

void QtToolkit::Sync(bool without_budget) {
  // Cleared before applying, so a change made during this Sync schedules another one.
  sync_scheduled_ = false;
  ForEachControl([this](ControlId id) {
    if (ModelOf(id).TakeChanged(id)) Apply(id);
  });
  // Only SyncAll goes on to make each multi-line box catch up at once, without its time budget.
  if (!without_budget) return;
  ForEachControl([this](ControlId id) {
    if (auto* box = dynamic_cast<TextBoxView*>(Widget(id))) box->Editor().CatchUpNow();
  });
}

bool QtToolkit::WidgetsCaughtUp() const {
  // A scheduled Sync means some model change has not reached its widget yet.
  if (sync_scheduled_) return false;
  for (const auto& window : widgets_) {
    for (const QPointer<QWidget>& widget : window) {
      auto* box = dynamic_cast<TextBoxView*>(widget.data());
      if (box && !box->Editor().CaughtUp()) return false;
    }
  }
  return true;
}

void QtToolkit::Apply(ControlId control) {
  toolkit::ControlModel& model = ModelOf(control);
  const ControlSpec& spec = model.SpecOf(control);
  QWidget* widget = Widget(control);
  if (!widget) return;
  // Windows keep their enabled state; every other control follows the model.
  if (spec.kind != ControlKind::kWindow) widget->setEnabled(model.IsEnabled(control));
  switch (spec.kind) {
    case ControlKind::kWindow:
      widget->setWindowTitle(ToQString(model.ReadText(control)));
      break;
    case ControlKind::kLabel:
      static_cast<QLabel*>(widget)->setText(ToQString(model.ReadText(control)));
      break;
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
      static_cast<QAbstractButton*>(widget)->setChecked(model.IsTicked(control));
      break;
    case ControlKind::kEditBox:
      if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        QString text = ToQString(model.ReadText(control));
        // Comparing first leaves the line's cursor alone when the model holds the same text.
        if (line->text() != text) line->setText(text);
      } else {
        static_cast<TextBoxView*>(widget)->Editor().Follow();
      }
      break;
    default:
      break;
  }
}

void QtToolkit::RunOnUiThread(const std::function<void()>& work) {
  // On the user-interface thread the work runs inline, which avoids a blocking call into its own
  // thread. Elsewhere the caller waits, so work may capture the caller's locals by reference.
  if (QThread::currentThread() == thread()) return work();
  QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void QtToolkit::PostToUiThread(std::function<void()> work) {
  if (QThread::currentThread() == thread()) return work();
  // The caller does not wait, so work must own what it uses; its callers capture by value.
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void QtToolkit::SetClipboardText(std::string_view text) {
  // Converted on the calling thread; only the clipboard call runs on the user-interface thread.
  QString string = ToPlatformLines(text);
  RunOnUiThread([&string] { QGuiApplication::clipboard()->setText(string); });
}

void QtToolkit::OpenWebAddress(std::string_view address) {
  QUrl url(ToQString(address));
  RunOnUiThread([&url] { QDesktopServices::openUrl(url); });
}

int QtToolkit::ShowMessageBox(std::string_view text, std::string_view caption) {
  QString body = ToQString(text), title = ToQString(caption);
  RunOnUiThread([&] {
    QMessageBox box(QMessageBox::NoIcon, title, body, QMessageBox::Ok, Window());
    box.exec();
  });
  // The box offers only OK, so 1 is returned whatever the user does.
  return 1;  // the OK button
}

bool QtToolkit::RegisterFileDrop(ControlId drop_object, ControlId edit_box) {
  // The widget accepts drops only after the base toolkit has accepted the registration.
  if (!InMemoryToolkit::RegisterFileDrop(drop_object, edit_box)) return false;
  RunOnUiThread([this, edit_box] { Widget(edit_box)->setAcceptDrops(true); });
  return true;
}

void QtToolkit::ShowWebPage(ControlId web_view, std::string_view address) {
  InMemoryToolkit::ShowWebPage(web_view, address);
#ifdef QXTXT_HAVE_WEBENGINE
  // Nothing to show for no address, so the browser engine need not start.
  if (address.empty()) return;
  QUrl url(ToQString(address));
  RunOnUiThread([this, web_view, &url] { static_cast<QWebEngineView*>(Widget(web_view))->setUrl(url); });
#endif
}

void QtToolkit::SetProgressRange(ControlId bar, int minimum, int maximum) {
  // The model is updated on the caller's thread at once; the widget follows when the
  // user-interface thread gets to it.
  InMemoryToolkit::SetProgressRange(bar, minimum, maximum);
  PostToUiThread([this, bar, minimum, maximum] { static_cast<QProgressBar*>(Widget(bar))->setRange(minimum, maximum); });
}

void QtToolkit::SetProgressPosition(ControlId bar, int position) {
  InMemoryToolkit::SetProgressPosition(bar, position);
  PostToUiThread([this, bar, position] { static_cast<QProgressBar*>(Widget(bar))->setValue(position); });
}

}  // namespace gui
