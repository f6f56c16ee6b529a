#pragma once
// The update's progress as a ring that ends at 12 o'clock and grows clockwise, with the
// percentage written in its middle, in the palette's highlight and text colours and the
// application's font. It never redraws on its own: the caller sets the value and asks for the
// redraw. Screen readers find it as a progress bar with its value in percent.
#include <QAccessibleInterface>
#include <QColor>
#include <QFont>
#include <QWidget>
#include <optional>

#include "update/Toolkit.h"

namespace camfw {

class ProgressView : public QWidget, public ui::ProgressDisplay {
  Q_OBJECT

 public:
  explicit ProgressView(QWidget* parent = nullptr);  // initWithFrame: nothing else set up

  float progress() const override { return progress_; }
  void setProgress(float progress) override { progress_ = progress; }
  void setNeedsDisplay(bool needs) override;

  // Entry into a window or removal from one: progress back to 0, label attributes rebuilt.
  void viewDidMoveToWindow();

  // The label's text: "42%", rounded as printf rounds.
  static QString percentText(float progress);
  // The accessibility factory's part for the ring (install it with QAccessible::installFactory).
  static QAccessibleInterface* accessibleFor(const QString& className, QObject* object);

  struct Attributes {
    QFont font;
    QColor foreground;
  };
  const std::optional<Attributes>& attributes() const { return attributes_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  class Accessible;
  void buildAttributes();
  float progress_ = 0;
  std::optional<Attributes> attributes_;  // absent until the view first enters a window
};

}  // namespace camfw
