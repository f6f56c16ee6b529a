#include "app/QtToolkit.h"

#include <QEvent>
#include <QMessageBox>
#include <QScreen>
#include <cmath>
#include <memory>

namespace camfw::ui {
namespace {

int px(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// --- window ----------------------------------------------------------------------------------

QRect QtWindow::availableArea() const {
  QScreen* screen = window_ ? window_->screen() : nullptr;
  return screen ? screen->availableGeometry() : QRect();
}

Rect QtWindow::frame() const {
  if (!window_) return {};
  const QRect g = window_->geometry();
  const QRect area = availableArea();
  return Rect{static_cast<double>(g.x() - area.x()),
              static_cast<double>((area.y() + area.height()) - (g.y() + g.height())),
              static_cast<double>(g.width()), static_cast<double>(g.height())};
}

void QtWindow::setFrame(const Rect& frame, bool display, bool animate) {
  (void)animate;  // applied at once: the layouts follow each other quickly during an update
  if (!window_) return;
  const QRect area = availableArea();
  const int width = px(frame.width);
  const int height = px(frame.height);
  const int x = area.x() + px(frame.x);
  const int y = area.y() + area.height() - px(frame.y) - height;
  window_->setGeometry(x, y, width, height);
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

void QtTextField::setStringValue(const QString& text) {
  if (label_) label_->setText(text);
}

QString QtTextField::stringValue() const { return label_ ? label_->text() : QString(); }

void QtButton::setEnabled(bool enabled) {
  if (button_) button_->setEnabled(enabled);
}

bool QtButton::isEnabled() const { return button_ && button_->isEnabled(); }

void QtButton::setHidden(bool hidden) {
  if (button_) button_->setHidden(hidden);
}

bool QtButton::isHidden() const { return !button_ || button_->isHidden(); }

void QtButton::setTitle(const QString& title) {
  if (button_) button_->setText(title);
}

// --- alerts ----------------------------------------------------------------------------------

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
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(style_ == kAlertStyleCritical ? QMessageBox::Critical
                 : style_ == 1                 ? QMessageBox::Information
                                               : QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(message_);
    box->setInformativeText(informative_);
    auto buttons = std::make_shared<std::vector<QAbstractButton*>>();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
                                           : i == 1 ? QMessageBox::RejectRole
                                                    : QMessageBox::ActionRole;
      buttons->push_back(box->addButton(buttons_[i], role));
    }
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
    box->open();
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
