// The progress ring rendered into images: where the ring lies for a given percentage, its
// radius and centre, the label, and the colours and font it takes from the desktop. The
// fixture's palette draws the ring green on white with black text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/ProgressView.h"
#include "discovery/DiscoveryTestSupport.h"

namespace camfw {
namespace {

bool isGreen(QRgb c) { return qGreen(c) > 200 && qRed(c) < 90 && qBlue(c) < 90; }
bool isDark(QRgb c) { return qGray(c) < 128 && !isGreen(c); }

class ProgressViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureQtApp<QApplication>(); }

  void SetUp() override {
    QPalette palette = view.palette();
    palette.setColor(QPalette::Highlight, QColor(0, 255, 0));
    palette.setColor(QPalette::WindowText, Qt::black);
    view.setPalette(palette);
  }

  // The view drawn at `progress` onto white, after it has entered a window.
  QImage render(float progress, QSize size = {200, 100}) {
    view.resize(size);
    view.viewDidMoveToWindow();
    view.setProgress(progress);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // no window background
    return image;
  }

  // The pixel under the point at `radius`, `clockwiseDegrees` from 12 o'clock.
  static QRgb onRing(const QImage& image, double clockwiseDegrees, double radius = 40, QPointF centre = {100, 50}) {
    const double a = clockwiseDegrees * std::numbers::pi / 180.0;
    return image.pixel(static_cast<int>(std::floor(centre.x() + radius * std::sin(a))),
                       static_cast<int>(std::floor(centre.y() - radius * std::cos(a))));
  }

  ProgressView view;
};

TEST_F(ProgressViewTest, ZeroDrawsNothingAtAll) {
  const QImage image = render(0.0f);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST_F(ProgressViewTest, RingSpansClockwiseFromTwelveOClock) {
  struct Case {
    float progress;
    std::vector<double> green;  // clockwise degrees from 12 o'clock that must be ring
    std::vector<double> clear;  // and that must not
  } cases[] = {
      {0.4f, {0.5}, {5, 90, 180, 270, 355}},
      {25.0f, {5, 45, 85}, {95, 135, 180, 225, 270, 315, 355}},
      {50.0f, {10, 90, 170}, {190, 270, 350}},
      {75.0f, {10, 135, 260}, {280, 315, 350}},
      {99.9f, {5, 90, 180, 270, 355}, {}},
      {100.0f, {0, 45, 90, 135, 180, 225, 270, 315, 359}, {}},
      {120.0f, {0, 45, 90, 135, 180, 225, 270, 315, 359}, {}},
  };
  // A square view large enough that the label stays inside the ring: radius 160 around (200, 200).
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "progress " << c.progress);
    const QImage image = render(c.progress, {400, 400});
    for (double deg : c.green) EXPECT_TRUE(isGreen(onRing(image, deg, 160, {200, 200}))) << deg << " degrees";
    for (double deg : c.clear) EXPECT_FALSE(isGreen(onRing(image, deg, 160, {200, 200}))) << deg << " degrees";
  }
}

TEST_F(ProgressViewTest, RingHasRadiusFortyAroundTheCentreInA200By100View) {
  const QImage image = render(100.0f);
  // Across the line near 12 and 6 o'clock, where the label does not reach: green on the radius
  // and within the 5-wide line, clear beyond it.
  for (double deg : {-20.0, 0.0, 20.0, 160.0, 180.0, 200.0}) {
    SCOPED_TRACE(testing::Message() << deg << " degrees");
    for (double r : {39.0, 40.0, 41.0}) EXPECT_TRUE(isGreen(onRing(image, deg, r))) << "radius " << r;
    for (double r : {35.0, 45.0}) EXPECT_FALSE(isGreen(onRing(image, deg, r))) << "radius " << r;
  }
}

TEST_F(ProgressViewTest, LabelShowsThePercentageRoundedLikePrintf) {
  struct Case {
    float progress;
    const char* label;
  } cases[] = {{0.4f, "0%"},
               {25.0f, "25%"},
               {99.9f, "100%"},
               {120.0f, "120%"},
               // exact halves round to even, as printf does
               {0.5f, "0%"},
               {12.5f, "12%"},
               {2.5f, "2%"},
               {99.5f, "100%"}};
  const QSize size(400, 400);  // the label sits well inside the ring
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const QImage image = render(c.progress, size);
    ASSERT_TRUE(view.attributes());

    // The expected label, drawn alone with the view's font and centred the same way.
    QImage expected(size, QImage::Format_ARGB32);
    expected.fill(Qt::white);
    {
      QPainter painter(&expected);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.translate(size.width() / 2.0, size.height() / 2.0);
      painter.setFont(view.attributes()->font);
      painter.setPen(Qt::black);
      const QString text = QString::fromLatin1(c.label);
      const QSizeF s = QFontMetricsF(view.attributes()->font).size(Qt::TextSingleLine, text);
      painter.drawText(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()), Qt::AlignCenter, text);
    }
    int dark = 0;
    for (int y = 100; y < 300; ++y)
      for (int x = 100; x < 300; ++x) {
        const bool got = isDark(image.pixel(x, y));
        ASSERT_EQ(got, isDark(expected.pixel(x, y))) << x << "," << y;
        dark += got ? 1 : 0;
      }
    EXPECT_GT(dark, 50) << "a label is drawn";
  }
}

// In the window's ring (a 200 x 170 view: radius 68, the line's inner edge at 65.5) the label
// is drawn 36 pixels high (digits about 26 of them) and keeps clear of the line.
TEST_F(ProgressViewTest, TheLabelIsThirtySixPixelsHighAndKeepsClearOfTheRing) {
  for (const float progress : {100.0f, 88.0f, 120.0f}) {
    SCOPED_TRACE(progress);
    const QSize size(200, 170);
    const QImage image = render(progress, size);
    double farthest = 0;
    int top = size.height(), bottom = -1;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        if (isDark(image.pixel(x, y))) {
          farthest = std::max(farthest, std::hypot(x + 0.5 - 100.0, y + 0.5 - 85.0));
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(bottom, top) << "a label is drawn";
    const int inkHeight = bottom - top + 1;
    EXPECT_GE(inkHeight, 36 * 6 / 10);
    EXPECT_LE(inkHeight, 36 * 8 / 10) << "a 36-point font on a 96-dpi screen is 48 pixels high";
    EXPECT_LT(farthest, 65.5 - 8.0) << "the label comes within 8 pixels of the ring";
  }
}

TEST_F(ProgressViewTest, EnteringOrLeavingAWindowResetsProgressAndBuildsTheLabelFont) {
  QWidget window;
  auto* child = new ProgressView(&window);
  EXPECT_FALSE(child->attributes()) << "no attributes before the view first enters a window";
  child->setProgress(42.0f);
  window.show();
  EXPECT_EQ(child->progress(), 0.0f);
  ASSERT_TRUE(child->attributes());
  EXPECT_EQ(child->attributes()->font.family(), QApplication::font().family()) << "the desktop's font";
  EXPECT_EQ(child->attributes()->font.pixelSize(), 36) << "36 units of the view, whatever the screen's resolution";
  EXPECT_EQ(child->attributes()->foreground, child->palette().color(QPalette::WindowText));
  child->setProgress(42.0f);
  EXPECT_EQ(child->progress(), 42.0f) << "setting has no side effect";
  window.hide();
  EXPECT_EQ(child->progress(), 0.0f);
}

// On a dark theme the ring takes the highlight colour and the label the light text colour, also
// when the theme changes while the ring is shown.
TEST_F(ProgressViewTest, ADarkPaletteGivesAHighlightRingWithALightLabel) {
  const QColor highlight(255, 140, 0);
  const QImage light = render(100.0f, {200, 200});
  QPalette dark = view.palette();
  dark.setColor(QPalette::Highlight, highlight);
  dark.setColor(QPalette::WindowText, Qt::white);
  view.setPalette(dark);
  EXPECT_EQ(view.attributes()->foreground, QColor(Qt::white)) << "rebuilt on the palette's change";
  view.setProgress(100.0f);
  QImage image(QSize(200, 200), QImage::Format_ARGB32);
  image.fill(QColor(30, 30, 30));
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(QColor(onRing(image, 90, 80, {100, 100})), highlight);
  int lightInk = 0;
  for (int y = 70; y < 130; ++y)
    for (int x = 60; x < 140; ++x) lightInk += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
  EXPECT_GT(lightInk, 50) << "the label is drawn in the light text colour";
  EXPECT_TRUE(isGreen(onRing(light, 90, 80, {100, 100}))) << "the fixture's own palette before";
}

}  // namespace
}  // namespace camfw
