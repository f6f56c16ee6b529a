#pragma once
// Qt Widgets behind the toolkit operations of the delegate. The delegate speaks in
// lower-left-origin coordinates (y up): the window against the screen's available area, the
// controls against the window's content area. Qt places from the top left, so every frame is
// converted here, and the controls are placed again whenever the window's height changes, so
// that they keep their distance from the bottom edge as the layouts expect.
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <vector>

#include "update/Toolkit.h"

namespace camfw::ui {

// The frame is the window's content area (what Qt calls its geometry), without the title bar
// and border that a window manager adds: both directions use it, so whatever the decoration,
// setFrame(frame()) leaves the window where it is. The window has the fixed size of its
// present layout and no maximise button; a window that is maximised all the same reports, and
// returns to, its normal place.
class QtWindow final : public Window {
 public:
  // Call before the window is first shown: changing the window flags of a shown window hides it.
  explicit QtWindow(QWidget* window);
  Rect frame() const override;
  void setFrame(const Rect& frame, bool display, bool animate) override;
  void setTitle(const QString& title) override;
  QString title() const override;
  QWidget* widget() const { return window_; }

 private:
  QRect availableArea() const;
  QPointer<QWidget> window_;
};

// A control's frame, kept in content coordinates and mapped onto its Qt widget.
class AnchoredFrame {
 public:
  explicit AnchoredFrame(QWidget* widget);  // takes the widget's current place
  Rect frame() const { return frame_; }
  void setFrame(const Rect& frame);
  void apply();  // places the widget for the content area's present height

 private:
  QPointer<QWidget> widget_;
  Rect frame_;
};

class QtTextField final : public TextField {
 public:
  explicit QtTextField(QLabel* label) : label_(label), anchor_(label) {}
  Rect frame() const override { return anchor_.frame(); }
  void setFrame(const Rect& frame) override { anchor_.setFrame(frame); }
  void setStringValue(const QString& text) override;
  QString stringValue() const override;
  AnchoredFrame& anchor() { return anchor_; }
  // Also hands each new text shown to `echo` (scripts that drive the window read them so).
  void setEcho(std::function<void(const QString&)> echo) { echo_ = std::move(echo); }

 private:
  QPointer<QLabel> label_;
  AnchoredFrame anchor_;
  std::function<void(const QString&)> echo_;
};

// The window's one button is its default button: whenever it is shown and enabled it takes the
// keyboard focus, and Enter, Return and Space press it.
class QtButton final : public Button {
 public:
  explicit QtButton(QPushButton* button);
  Rect frame() const override { return anchor_.frame(); }
  void setFrame(const Rect& frame) override { anchor_.setFrame(frame); }
  void setEnabled(bool enabled) override;
  bool isEnabled() const override;
  void setHidden(bool hidden) override;
  bool isHidden() const override;
  void setTitle(const QString& title) override;
  void setBezelStyle(int style) override { bezelStyle_ = style; }
  int bezelStyle() const { return bezelStyle_; }
  AnchoredFrame& anchor() { return anchor_; }

 private:
  void takeFocusWhenShown();
  QPointer<QPushButton> button_;
  AnchoredFrame anchor_;
  int bezelStyle_ = 0;
};

// Places the anchored controls again each time the content area is resized.
class AnchorKeeper final : public QObject {
 public:
  AnchorKeeper(QWidget* content, std::vector<AnchoredFrame*> anchors);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<AnchoredFrame*> anchors_;
};

// The toolkit's other two alert styles, beside critical (2) and the question.
inline constexpr int kAlertStyleWarning = 0;
inline constexpr int kAlertStyleInformational = 1;

// A window-modal message box on `parent` for an alert of `style`: its icon, and its title from
// the strings table. It deletes itself when closed.
QMessageBox* newMessageBox(int style, QWidget* parent);
// Opens a box made by newMessageBox centred on its parent window.
void openCentred(QMessageBox* box);
// Hands the texts of every box opened so to `echo` (scripts that drive the window read them).
void setMessageEcho(std::function<void(const QString&)> echo);

// Alerts as window-modal message boxes on the main window; buttons answer 1000, 1001, ... in
// the order they were added. The first button is the default one (Enter presses it), the
// second the one Escape presses.
class QtAlertFactory final : public AlertFactory {
 public:
  std::unique_ptr<Alert> newAlert() override;
};

}  // namespace camfw::ui
