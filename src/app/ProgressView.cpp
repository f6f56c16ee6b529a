#include "app/ProgressView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace camfw {
namespace {

constexpr float kRadiusFactor = 0.4f;
constexpr double kDegreesPerPercent = -3.6;  // taken in double precision, then rounded
constexpr float kFullCircle = 100.0f;
constexpr double kLineWidth = 5.0;
constexpr double kPi = std::numbers::pi;

}  // namespace

// What a screen reader finds: a progress bar from 0 to 100 whose value is the percentage.
class ProgressView::Accessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit Accessible(ProgressView* view) : QAccessibleWidget(view, QAccessible::ProgressBar) {}
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return percentText(view()->progress());
    return QAccessibleWidget::text(t);
  }
  QVariant currentValue() const override { return static_cast<double>(view()->progress()); }
  void setCurrentValue(const QVariant&) override {}  // the run sets it, never the user
  QVariant maximumValue() const override { return 100.0; }
  QVariant minimumValue() const override { return 0.0; }
  QVariant minimumStepSize() const override { return 1.0; }

 private:
  ProgressView* view() const { return static_cast<ProgressView*>(widget()); }
};

QAccessibleInterface* ProgressView::accessibleFor(const QString& className, QObject* object) {
  if (className == QLatin1String(staticMetaObject.className()) && object && object->isWidgetType())
    return new Accessible(static_cast<ProgressView*>(object));
  return nullptr;
}

ProgressView::ProgressView(QWidget* parent) : QWidget(parent) {}

void ProgressView::setNeedsDisplay(bool needs) {
  if (!needs) return;
  update();
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, static_cast<double>(progress_));
    QAccessible::updateAccessibility(&event);
  }
}

// The C library formats it: Qt's own formatting rounds an exact half away from zero
// (12.5 -> 13%), where printf rounds it to even (12%).
QString ProgressView::percentText(float progress) {
  char text[64];  // the largest float has 39 digits before the point
  std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(progress));
  return QString::fromLatin1(text);
}

void ProgressView::viewDidMoveToWindow() {
  progress_ = 0;
  buildAttributes();
}

// The desktop's own font and colours, so the label stays readable on a dark theme too. 36
// units of the view's own coordinates, which are pixels here: a size in points would grow with
// the screen's resolution (48 pixels at 96 dpi) and run into the ring.
void ProgressView::buildAttributes() {
  QFont font = this->font();
  font.setPixelSize(36);
  attributes_ = Attributes{font, palette().color(QPalette::WindowText)};
}

void ProgressView::changeEvent(QEvent* event) {
  // A theme changed while the ring is shown: its label follows (the ring's colour is read at
  // each paint).
  if (attributes_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)) {
    buildAttributes();
    update();
  }
  QWidget::changeEvent(event);
}

// Shown or hidden by the program (not by the window system minimising the window).
void ProgressView::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) viewDidMoveToWindow();
  QWidget::showEvent(event);
}

void ProgressView::hideEvent(QHideEvent* event) {
  if (!event->spontaneous()) viewDidMoveToWindow();
  QWidget::hideEvent(event);
}

void ProgressView::paintEvent(QPaintEvent* event) {
  const float p = progress_;
  QWidget::paintEvent(event);
  if (p == 0.0f) return;

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(width() / 2.0, height() / 2.0);

  // End angle E, as the ring's geometry defines it: the product in single precision, the sum
  // rounded to single precision.
  float endAngle;
  if (p < kFullCircle) {
    const auto product = static_cast<float>(static_cast<double>(p) * kDegreesPerPercent);
    endAngle = static_cast<float>(2.0 * kPi + static_cast<double>(product) * kPi / 180.0);
  } else {
    endAngle = static_cast<float>(2.0 * kPi);
  }
  const float radius = static_cast<float>(std::min(width(), height())) * kRadiusFactor;

  // An arc from E + pi/2 counter-clockwise to pi/2 (12 o'clock) in y-up angles. Qt's arc
  // angles are y-up as well (positive is counter-clockwise on screen), so they carry over.
  const double startRad = static_cast<double>(endAngle) + kPi / 2.0;
  double sweepRad = (kPi / 2.0 + 2.0 * kPi) - startRad;
  if (p >= kFullCircle) sweepRad = 2.0 * kPi;
  const QRectF box(centre.x() - radius, centre.y() - radius, 2.0 * radius, 2.0 * radius);
  QPainterPath path;
  const double startDeg = startRad * 180.0 / kPi;
  path.arcMoveTo(box, startDeg);
  path.arcTo(box, startDeg, sweepRad * 180.0 / kPi);
  QPen pen(palette().color(QPalette::Highlight));
  pen.setWidthF(kLineWidth);
  pen.setCapStyle(Qt::FlatCap);
  painter.strokePath(path, pen);

  // The label, centred on the view.
  const QString label = percentText(p);
  const Attributes attributes = attributes_.value_or(Attributes{font(), palette().color(QPalette::WindowText)});
  painter.translate(centre);
  painter.setFont(attributes.font);
  painter.setPen(attributes.foreground);
  const QSizeF size = QFontMetricsF(attributes.font).size(Qt::TextSingleLine, label);
  painter.drawText(QRectF(-size.width() / 2.0, -size.height() / 2.0, size.width(), size.height()),
                   Qt::AlignCenter | Qt::TextSingleLine, label);
}

}  // namespace camfw
