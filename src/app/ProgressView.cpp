#include "app/ProgressView.h"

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

ProgressView::ProgressView(QWidget* parent) : QWidget(parent) {}

void ProgressView::setNeedsDisplay(bool needs) {
  if (needs) update();
}

void ProgressView::viewDidMoveToWindow() {
  progress_ = 0;
  // 36 units of the view's own coordinates, which are pixels here: a size in points would grow
  // with the screen's resolution (48 pixels at 96 dpi) and run into the ring.
  QFont font(QStringLiteral("Helvetica"));
  font.setPixelSize(36);
  font.setStyleHint(QFont::SansSerif);  // the nearest sans-serif face where Helvetica is missing
  attributes_ = Attributes{font, QColor(Qt::black)};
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
  QPen pen(QColor::fromRgbF(0.0f, 1.0f, 0.0f, 1.0f));
  pen.setWidthF(kLineWidth);
  pen.setCapStyle(Qt::FlatCap);
  painter.strokePath(path, pen);

  // The label, centred on the view. The C library formats it: Qt's own formatting rounds an
  // exact half away from zero (12.5 -> 13%), where printf rounds it to even (12%).
  char text[64];  // the largest float has 39 digits before the point
  std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(p));
  const QString label = QString::fromLatin1(text);
  const Attributes attributes = attributes_.value_or(Attributes{QFont(), QColor(Qt::black)});
  painter.translate(centre);
  painter.setFont(attributes.font);
  painter.setPen(attributes.foreground);
  const QSizeF size = QFontMetricsF(attributes.font).size(Qt::TextSingleLine, label);
  painter.drawText(QRectF(-size.width() / 2.0, -size.height() / 2.0, size.width(), size.height()),
                   Qt::AlignCenter | Qt::TextSingleLine, label);
}

}  // namespace camfw
