#include "gui/qt_toolkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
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

#include "app/toolkit/main_window_controls.h"
#include "gui/qt_text.h"
#include "gui/text_box_view.h"

namespace gui {

using toolkit::ControlEvent;
using toolkit::ControlId;
using toolkit::ControlKind;
using toolkit::ControlSpec;

namespace {

constexpr int kFrameMs = 16;  // widgets follow the model at screen rate

// Reports left mouse presses on a label.
class PressFilter : public QObject {
 public:
  PressFilter(QObject* parent, std::function<void()> pressed) : QObject(parent), pressed_(std::move(pressed)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      pressed_();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> pressed_;
};

QString Caption(const ControlSpec& spec) {
  return QString::fromUtf8(reinterpret_cast<const char*>(spec.text.data()), qsizetype(spec.text.size()));
}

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

QtToolkit::QtToolkit() {
  const auto& controls = MainModel().Spec().controls;
  widgets_.resize(controls.size());
  BuildWidgets();
  MainModel().AttachView(this);
  for (size_t i = 0; i < controls.size(); ++i) Apply(ControlId{toolkit::WindowId::kMainWindow, uint16_t(i)});
  SyncAll();
}

QtToolkit::~QtToolkit() {
  MainModel().AttachView(nullptr);
  delete window_;
}

void QtToolkit::BuildWidgets() {
  const auto& controls = MainModel().Spec().controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    ControlId id{toolkit::WindowId::kMainWindow, uint16_t(i)};
    const ControlSpec& spec = controls[i];
    QWidget* parent = spec.parent < 0 ? nullptr : widgets_[spec.parent].data();
    QWidget* widget = MakeWidget(id, parent);
    widgets_[i] = widget;
    if (!widget) continue;
    if (spec.kind == ControlKind::kTabPage) {
      static_cast<QTabWidget*>(parent)->addTab(widget, Caption(spec));
    } else if (spec.kind != ControlKind::kWindow) {
      widget->setGeometry(spec.place.left, spec.place.top, spec.place.width, spec.place.height);
    }
    ConnectUserInput(id, widget);
  }
  window_ = widgets_[0];
  QFont font = window_->font();
  font.setPointSize(9);  // the size the control places were made for
  window_->setFont(font);
  const auto& place = controls[0].place;
  window_->setGeometry(place.left, place.top, place.width, place.height);
}

QWidget* QtToolkit::MakeWidget(ControlId control, QWidget* parent) {
  const ControlSpec& spec = MainModel().SpecOf(control);
  switch (spec.kind) {
    case ControlKind::kWindow:
      return new QWidget(nullptr);
    case ControlKind::kStatusBar:
      return new QStatusBar(parent);
    case ControlKind::kTabControl:
      return new QTabWidget(parent);
    case ControlKind::kTabPage:
      return new QWidget(parent);
    case ControlKind::kGroupBox:
      return new QGroupBox(Caption(spec), parent);
    case ControlKind::kLabel: {
      auto* label = new QLabel(parent);
      if (spec.style & toolkit::kLink) {
        label->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
        label->setCursor(Qt::PointingHandCursor);
      }
      if (spec.style & toolkit::kStatus) label->setStyleSheet(QStringLiteral("color: green;"));
      return label;
    }
    case ControlKind::kButton:
      return new QPushButton(Caption(spec), parent);
    case ControlKind::kCheckBox:
      return new QCheckBox(Caption(spec), parent);
    case ControlKind::kRadioButton:
      return new QRadioButton(Caption(spec), parent);
    case ControlKind::kEditBox: {
      if (!(spec.style & toolkit::kMultiLine)) {
        auto* line = new QLineEdit(parent);
        if (spec.style & toolkit::kCentred) line->setAlignment(Qt::AlignCenter);
        return line;
      }
      return new TextBoxView(MainModel(), control, parent);
    }
    case ControlKind::kDropObject:
      return nullptr;
    case ControlKind::kWebView:
      return MakeWebView(parent);
  }
  return nullptr;
}

void QtToolkit::ConnectUserInput(ControlId control, QWidget* widget) {
  const ControlSpec& spec = MainModel().SpecOf(control);
  auto raise = [this, control] { RaiseEvent(control); };
  switch (spec.kind) {
    case ControlKind::kButton:
      connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this, raise);
      break;
    case ControlKind::kCheckBox:
      connect(static_cast<QCheckBox*>(widget), &QCheckBox::clicked, this,
              [this, control](bool ticked) { MainModel().SetTicked(control, ticked); });
      break;
    case ControlKind::kRadioButton:
      connect(static_cast<QRadioButton*>(widget), &QRadioButton::clicked, this,
              [this, control] { MainModel().SetTicked(control, true); });
      break;
    case ControlKind::kLabel:
      if (spec.event == ControlEvent::kLeftMousePressed) widget->installEventFilter(new PressFilter(widget, raise));
      break;
    case ControlKind::kEditBox:
      if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        // Stored at once, without the edited mark: a worker that saw the mark
        // would ask for a sync from a widget that keeps no pending edit.
        connect(line, &QLineEdit::textEdited, this,
                [this, control](const QString& text) { MainModel().WriteText(control, FromQString(text)); });
      } else {
        auto* box = static_cast<TextBoxView*>(widget);
        box->edited = [this, control, event = spec.event] {
          if (event == ControlEvent::kTextChanged) RaiseEvent(control);
        };
        box->accepts_files = [this, control] {
          ControlId drop_object;
          return DropObjectOf(control, &drop_object) && AcceptsDrops(drop_object);
        };
        // A dropped file of a hundred megabytes is read and decoded by a
        // worker, so the window stays responsive while it loads.
        box->files_dropped = [this, control](std::string_view paths) {
          ControlId drop_object;
          if (!DropObjectOf(control, &drop_object)) return;
          StartWorkerThread([this, drop_object, paths = std::string(paths)] { RaiseEvent(drop_object, paths); });
        };
        box->run_in_background = [this](std::function<void()> work) { StartWorkerThread(std::move(work)); };
      }
      break;
    default:
      break;
  }
}

void QtToolkit::Show() {
  window_->show();
  // Page places count from the tab control's corner, tab headers included;
  // Qt counts from below the headers, so move page children by the offset.
  const auto& controls = MainModel().Spec().controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    const ControlSpec& spec = controls[i];
    if (!widgets_[i] || spec.parent < 0 || controls[spec.parent].kind != ControlKind::kTabPage) continue;
    QWidget* page = widgets_[spec.parent];
    QPoint origin = page->mapTo(widgets_[controls[spec.parent].parent], QPoint(0, 0));
    widgets_[i]->move(spec.place.left - origin.x(), spec.place.top - origin.y());
  }
}

void QtToolkit::ControlChanged(ControlId) {
  if (sync_scheduled_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this, [this] { QTimer::singleShot(kFrameMs, this, [this] { Sync(false); }); }, Qt::QueuedConnection);
}

void QtToolkit::SyncAll() { Sync(true); }

void QtToolkit::Sync(bool without_budget) {
  sync_scheduled_ = false;
  const auto& controls = MainModel().Spec().controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    ControlId id{toolkit::WindowId::kMainWindow, uint16_t(i)};
    if (MainModel().TakeChanged(id)) Apply(id);
  }
  if (!without_budget) return;
  for (const QPointer<QWidget>& widget : widgets_) {
    if (auto* box = dynamic_cast<TextBoxView*>(widget.data())) box->CatchUpNow();
  }
}

bool QtToolkit::WidgetsCaughtUp() const {
  if (sync_scheduled_) return false;
  for (const QPointer<QWidget>& widget : widgets_) {
    auto* box = dynamic_cast<TextBoxView*>(widget.data());
    if (box && !box->CaughtUp()) return false;
  }
  return true;
}

void QtToolkit::Apply(ControlId control) {
  const ControlSpec& spec = MainModel().SpecOf(control);
  QWidget* widget = widgets_[control.index];
  if (!widget) return;
  if (spec.kind != ControlKind::kWindow) widget->setEnabled(MainModel().IsEnabled(control));
  switch (spec.kind) {
    case ControlKind::kWindow:
      widget->setWindowTitle(ToQString(MainModel().ReadText(control)));
      break;
    case ControlKind::kLabel:
      static_cast<QLabel*>(widget)->setText(ToQString(MainModel().ReadText(control)));
      break;
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
      static_cast<QAbstractButton*>(widget)->setChecked(MainModel().IsTicked(control));
      break;
    case ControlKind::kEditBox:
      if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        QString text = ToQString(MainModel().ReadText(control));
        if (line->text() != text) line->setText(text);
      } else {
        static_cast<TextBoxView*>(widget)->Follow();
      }
      break;
    default:
      break;
  }
}

void QtToolkit::RunOnUiThread(const std::function<void()>& work) {
  if (QThread::currentThread() == thread()) return work();
  QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void QtToolkit::SetClipboardText(std::string_view text) {
  QString string = ToPlatformLines(text);
  RunOnUiThread([&string] { QGuiApplication::clipboard()->setText(string); });
}

void QtToolkit::OpenUrl(std::string_view text) {
  QUrl url(ToQString(text));
  RunOnUiThread([&url] { QDesktopServices::openUrl(url); });
}

int QtToolkit::ShowMessageBox(std::string_view text, std::string_view caption) {
  QString body = ToQString(text), title = ToQString(caption);
  RunOnUiThread([&] {
    QMessageBox box(QMessageBox::NoIcon, title, body, QMessageBox::Ok, window_);
    box.exec();
  });
  return 1;  // the OK button
}

bool QtToolkit::RegisterFileDrop(ControlId drop_object, ControlId edit_box) {
  if (!InMemoryToolkit::RegisterFileDrop(drop_object, edit_box)) return false;
  RunOnUiThread([this, edit_box] { widgets_[edit_box.index]->setAcceptDrops(true); });
  return true;
}

void QtToolkit::SetBrowserAddress(ControlId web_view, std::string_view address) {
  InMemoryToolkit::SetBrowserAddress(web_view, address);
#ifdef QXTXT_HAVE_WEBENGINE
  QUrl url(ToQString(address));
  RunOnUiThread([this, web_view, &url] { static_cast<QWebEngineView*>(widgets_[web_view.index].data())->setUrl(url); });
#endif
}

}  // namespace gui
