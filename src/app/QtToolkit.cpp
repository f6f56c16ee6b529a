#include "app/QtToolkit.h"

#include <QEvent>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <memory>

#include "io/ShownText.h"

namespace camfw::ui {
namespace {

int px(double v) { return static_cast<int>(std::lround(v)); }

constexpr Qt::WindowStates kEnlarged = Qt::WindowMaximized | Qt::WindowFullScreen;

// The content area's place when the window is neither maximised nor full screen.
QRect normalPlace(const QWidget& window) {
  if ((window.windowState() & kEnlarged) && window.normalGeometry().isValid()) return window.normalGeometry();
  return window.geometry();
}

}  // namespace

// --- window ----------------------------------------------------------------------------------

QtWindow::QtWindow(QWidget* window) : window_(window) {
  if (!window) return;
  Qt::WindowFlags flags = window->windowFlags() | Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
  flags &= ~(Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint);
  window->setWindowFlags(flags);
  window->setFixedSize(window->size());
}

QRect QtWindow::availableArea() const {
  QScreen* screen = window_ ? window_->screen() : nullptr;
  return screen ? screen->availableGeometry() : QRect();
}

Rect QtWindow::frame() const {
  if (!window_) return {};
  const QRect g = normalPlace(*window_);
  const QRect area = availableArea();
  return Rect{static_cast<double>(g.x() - area.x()),
              static_cast<double>((area.y() + area.height()) - (g.y() + g.height())), static_cast<double>(g.width()),
              static_cast<double>(g.height())};
}

void QtWindow::setFrame(const Rect& frame, bool display, bool animate) {
  (void)animate;  // applied at once: the layouts follow each other quickly during an update
  if (!window_) return;
  // A maximised window would keep its maximised size; it goes back to its normal place first,
  // the place frame() reported.
  const Qt::WindowStates states = window_->windowState();
  const bool enlarged = (states & kEnlarged) != 0;
  if (enlarged) window_->setWindowState(states & ~kEnlarged);

  const QRect area = availableArea();
  const QSize size(px(frame.width), px(frame.height));
  QPoint topLeft(area.x() + px(frame.x), area.y() + area.height() - px(frame.y) - size.height());
  // A layout that grows at the bottom would push it past the screen's bottom edge (and hide the
  // warning not to unplug the camera): the window moves up instead, as far as that takes, its
  // title bar staying on the screen.
  if (!area.isEmpty()) {
    const QRect g = window_->geometry();
    const QRect decorated = window_->frameGeometry();
    const int below = std::max(0, decorated.bottom() - g.bottom());
    const int above = std::max(0, g.top() - decorated.top());
    topLeft.setY(std::min(topLeft.y(), area.bottom() - below - size.height() + 1));
    topLeft.setY(std::max(topLeft.y(), area.top() + above));
  }
  window_->setFixedSize(size);
  // Only a new origin moves the window. A resize alone keeps its top-left corner, which is
  // where a window manager keeps it too, so a layout that keeps the top edge never sends a
  // position that a moved or decorated window could jump to.
  if (enlarged || window_->geometry().topLeft() != topLeft) window_->setGeometry(QRect(topLeft, size));
  if (display) window_->update();
}

void QtWindow::setTitle(const QString& title) {
  if (window_) window_->setWindowTitle(title);
}

QString QtWindow::title() const { return window_ ? window_->windowTitle() : QString(); }

// --- anchored controls -----------------------------------------------------------------------

AnchoredFrame::AnchoredFrame(QWidget* widget) : widget_(widget) {
  if (!widget) return;
  const QRect g = widget->geometry();
  const int contentHeight = widget->parentWidget() ? widget->parentWidget()->height() : 0;
  frame_ = Rect{static_cast<double>(g.x()), static_cast<double>(contentHeight - (g.y() + g.height())),
                static_cast<double>(g.width()), static_cast<double>(g.height())};
}

void AnchoredFrame::setFrame(const Rect& frame) {
  frame_ = frame;
  apply();
}

void AnchoredFrame::apply() {
  if (!widget_ || !widget_->parentWidget()) return;
  const int contentHeight = widget_->parentWidget()->height();
  const int height = px(frame_.height);
  widget_->setGeometry(px(frame_.x), contentHeight - px(frame_.y) - height, px(frame_.width), height);
}

AnchorKeeper::AnchorKeeper(QWidget* content, std::vector<AnchoredFrame*> anchors)
    : QObject(content), anchors_(std::move(anchors)) {
  content->installEventFilter(this);
}

bool AnchorKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    for (AnchoredFrame* anchor : anchors_) anchor->apply();
  }
  return QObject::eventFilter(watched, event);
}

// --- text field and button -------------------------------------------------------------------

void QtTextField::setStringValue(const QString& value) {
  if (!label_) return;
  // The status joins its own lines; what it took from a camera or a catalogue cannot add any.
  const QString text = io::shownLines(value);
  const bool changed = label_->text() != text;
  label_->setText(text);
  if (echo_ && changed) echo_(text);
}

QString QtTextField::stringValue() const { return label_ ? label_->text() : QString(); }

QtButton::QtButton(QPushButton* button) : button_(button), anchor_(button) {
  if (!button) return;
  // Outside a dialog Qt presses a focused push button on Enter and Return only when it is a
  // default button; Space it always does.
  button->setDefault(true);
  button->setFocusPolicy(Qt::StrongFocus);
}

void QtButton::takeFocusWhenShown() {
  if (!button_) return;
  if (!button_->isHidden() && button_->isEnabled()) {
    button_->setFocus(Qt::OtherFocusReason);
  } else if (button_->hasFocus() || (button_->window() && button_->window()->focusWidget() == button_)) {
    // Qt leaves the focus on a hidden widget when nothing else takes it, and keys would still
    // press it.
    button_->clearFocus();
  }
}

void QtButton::setEnabled(bool enabled) {
  if (!button_) return;
  button_->setEnabled(enabled);
  takeFocusWhenShown();
}

bool QtButton::isEnabled() const { return button_ && button_->isEnabled(); }

void QtButton::setHidden(bool hidden) {
  if (!button_) return;
  button_->setHidden(hidden);
  takeFocusWhenShown();
}

bool QtButton::isHidden() const { return !button_ || button_->isHidden(); }

void QtButton::setTitle(const QString& title) {
  if (button_) button_->setText(title);
}

// --- alerts ----------------------------------------------------------------------------------

namespace {

struct AlertLook {
  QMessageBox::Icon icon;
  const char* titleKey;
};

AlertLook alertLook(int style) {
  switch (style) {
    case kAlertStyleCritical:
      return {QMessageBox::Critical, "Alert_Title_Critical"};
    case kAlertStyleQuestion:
      return {QMessageBox::Question, "Alert_Title_Question"};
    case kAlertStyleInformational:
      return {QMessageBox::Information, "Alert_Title_Informational"};
    default:
      return {QMessageBox::Warning, "Alert_Title_Warning"};
  }
}

}  // namespace

QMessageBox* newMessageBox(int style, QWidget* parent) {
  const AlertLook look = alertLook(style);
  auto* box = new QMessageBox(parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setIcon(look.icon);
  // Without a title of its own a message box shows the program's file name.
  box->setWindowTitle(localizedStringForKey(QString::fromLatin1(look.titleKey), QString()));
  box->setTextFormat(Qt::PlainText);
  return box;
}

namespace {

void centreOn(QWidget* box, const QWidget* parent) {
  QRect place = box->frameGeometry();
  place.moveCenter(parent->frameGeometry().center());
  box->move(place.topLeft());
}

std::function<void(const QString&)>& messageEcho() {
  static std::function<void(const QString&)> echo;
  return echo;
}

// Keeps a box centred while its window changes size under it (a run's end shrinks the window).
class CentreKeeper final : public QObject {
 public:
  CentreKeeper(QWidget* box, QWidget* parent) : QObject(box), box_(box) { parent->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && box_ && box_->isVisible())
      centreOn(box_, static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QWidget> box_;
};

}  // namespace

void setMessageEcho(std::function<void(const QString&)> echo) { messageEcho() = std::move(echo); }

void openCentred(QMessageBox* box) {
  box->open();
  if (messageEcho()) {
    messageEcho()(box->informativeText().isEmpty() ? box->text()
                                                   : box->text() + QLatin1Char('\n') + box->informativeText());
  }
  QWidget* parent = box->parentWidget() ? box->parentWidget()->window() : nullptr;
  if (!parent) return;
  // Placed by us, not left to the window manager: not every one centres a transient box on its
  // window, and the box's size is known only once it has been laid out.
  box->adjustSize();
  centreOn(box, parent);
  new CentreKeeper(box, parent);
}

namespace {

class QtAlert final : public Alert {
 public:
  void addButtonWithTitle(const QString& title) override { buttons_.push_back(title); }
  void setMessageText(const QString& text) override { message_ = text; }
  void setInformativeText(const QString& text) override { informative_ = text; }
  void setAlertStyle(int style) override { style_ = style; }

  void beginSheetModalForWindow(Window* window, std::function<void(int)> completion) override {
    auto* qtWindow = dynamic_cast<QtWindow*>(window);
    QWidget* parent = qtWindow ? qtWindow->widget() : nullptr;
    QMessageBox* box = newMessageBox(style_, parent);
    box->setText(io::shownLines(message_));
    box->setInformativeText(io::shownLines(informative_));
    auto buttons = std::make_shared<std::vector<QAbstractButton*>>();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const QMessageBox::ButtonRole role = i == 0   ? QMessageBox::AcceptRole
                                           : i == 1 ? QMessageBox::RejectRole
                                                    : QMessageBox::ActionRole;
      buttons->push_back(box->addButton(buttons_[i], role));
    }
    if (!buttons->empty()) box->setDefaultButton(qobject_cast<QPushButton*>(buttons->front()));
    // The box's accessible name is its message, not the program's title.
    box->setAccessibleName(message_);
    auto pending = std::make_shared<std::function<void(int)>>(std::move(completion));
    QObject::connect(box, &QMessageBox::buttonClicked, box, [buttons, pending](QAbstractButton* clicked) {
      for (std::size_t i = 0; i < buttons->size(); ++i) {
        if ((*buttons)[i] != clicked) continue;
        std::function<void(int)> once = std::move(*pending);
        *pending = nullptr;
        if (once) once(kAlertFirstButtonReturn + static_cast<int>(i));
        return;
      }
    });
    openCentred(box);
  }

 private:
  std::vector<QString> buttons_;
  QString message_;
  QString informative_;
  int style_ = 0;
};

}  // namespace

std::unique_ptr<Alert> QtAlertFactory::newAlert() { return std::make_unique<QtAlert>(); }

}  // namespace camfw::ui
