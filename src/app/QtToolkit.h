#pragma once
// Qt Widgets behind the toolkit operations of the delegate. The delegate speaks in
// lower-left-origin coordinates (y up): the window against the screen's available area, the
// controls against the window's content area. Qt places from the top left, so every frame is
// converted here, and the controls are placed again whenever the window's height changes, so
// that they keep their distance from the bottom edge as the layouts expect.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <vector>

#include "discovery/Toolkit.h"

namespace camfw::ui {

class QtWindow final : public Window {
 public:
  explicit QtWindow(QWidget* window) : window_(window) {}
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

 private:
  QPointer<QLabel> label_;
  AnchoredFrame anchor_;
};

class QtButton final : public Button {
 public:
  explicit QtButton(QPushButton* button) : button_(button), anchor_(button) {}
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

// Alerts as window-modal message boxes on the main window; buttons answer 1000, 1001, ... in
// the order they were added.
class QtAlertFactory final : public AlertFactory {
 public:
  std::unique_ptr<Alert> newAlert() override;
};

}  // namespace camfw::ui
