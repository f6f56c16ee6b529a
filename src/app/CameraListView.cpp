/*
 * Turns a list of keyed rows into stacked cards inside a scroll area, and paints the small bar
 * that a row shows while its camera is written. Each update comes in through setRows, which
 * reuses, creates or deletes cards by key and passes every row to fill, where its text and bar
 * reach the widgets. The row last shown is kept beside its widgets, so the next call can tell what
 * changed. heightFor measures the present cards, so it is meaningful only after setRows.
 */
#include "app/CameraListView.h"

#include <QFrame>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "update/Toolkit.h"

namespace camfw {
namespace {

constexpr int kRowSpacing = 6;

QLabel* newLabel(QWidget* parent, bool bold) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);  // the camera's own names are never markup
  // Wrapping makes a label's height depend on its width, which is why heightFor has to ask for a
  // height at a given width.
  label->setWordWrap(true);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

}  // namespace

RowBar::RowBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowBar::setValue(int percent) {
  const int value = std::clamp(percent, 0, 100);
  if (value == value_) return;
  value_ = value;
  update();
}

void RowBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect all = rect();
  painter.fillRect(all, palette().color(QPalette::Mid));
  QRect done = all;
  // Multiplying before dividing keeps the integer arithmetic exact to the pixel: 42 percent of 300
  // pixels is 12600 / 100 = 126, while 42 / 100 first would give 0.
  done.setWidth(all.width() * value_ / 100);
  painter.fillRect(done, palette().color(QPalette::Highlight));
}

CameraListView::CameraListView(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
  setObjectName(QStringLiteral("cameraList"));
  setAccessibleName(ui::localizedStringForKey(QStringLiteral("Accessible_Camera_List"), QString()));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  auto* layout = new QVBoxLayout(content_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kRowSpacing);
  layout->addStretch(1);
  // The scroll area takes ownership of the content widget here, which was created without a
  // parent.
  setWidget(content_);
}

CameraListView::RowWidgets CameraListView::makeRow() {
  RowWidgets w;
  auto* frame = new QFrame(content_);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setAutoFillBackground(true);
  frame->setBackgroundRole(QPalette::Base);  // a card in the palette's colours, light or dark
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(8, 5, 8, 6);
  layout->setSpacing(1);
  w.frame = frame;
  w.title = newLabel(frame, true);
  w.versions = newLabel(frame, false);
  w.state = newLabel(frame, false);
  w.bar = new RowBar(frame);
  w.bar->setAccessibleName(ui::localizedStringForKey(QStringLiteral("Accessible_Progress_Ring"), QString()));
  layout->addWidget(w.title);
  layout->addWidget(w.versions);
  layout->addWidget(w.state);
  layout->addWidget(w.bar);
  return w;
}

void CameraListView::fill(Shown& shown, const Row& row, bool fresh) {
  const RowWidgets& w = shown.widgets;
  const bool changed = fresh || shown.row.text != row.text;
  if (changed) {
    w.title->setText(row.text.title);
    w.versions->setText(row.text.versions);
    w.versions->setHidden(row.text.versions.isEmpty());
    w.state->setText(row.text.state);
    const QString line = row.text.line();
    w.frame->setAccessibleName(line);
    // The callback runs in the middle of setRows, possibly while rows_ is being rebuilt, so it
    // must not call setRows itself.
    if (echo_) echo_(line);
  }
  // A bar whose hidden state equals the wanted visible state is about to flip, which changes the
  // card's height even when the text stays the same.
  const bool resized = changed || w.bar->isHidden() == row.bar;
  w.bar->setHidden(!row.bar);
  // The cast drops the fraction, so 99.9 shows as 99 and the bar is full only at 100.
  w.bar->setValue(static_cast<int>(std::clamp(row.percent, 0.0, 100.0)));
  shown.row = row;
  // The row's height counts its new lines and bar at once: the window is sized from it next.
  if (resized) w.frame->layout()->invalidate();
}

void CameraListView::setRows(const std::vector<Row>& rows) {
  auto* layout = static_cast<QVBoxLayout*>(content_->layout());
  // Most calls only move a percentage: the same rows in the same order keep their places.
  bool sameRows = rows.size() == rows_.size();
  // The size comparison guards the indexing: with different counts the loop never starts.
  for (std::size_t i = 0; sameRows && i < rows.size(); ++i) sameRows = rows[i].key == rows_[i].row.key;
  if (sameRows) {
    for (std::size_t i = 0; i < rows.size(); ++i) fill(rows_[i], rows[i], false);
    return;
  }
  std::vector<Shown> next;
  next.reserve(rows.size());
  for (const Row& row : rows) {
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Shown& s) { return s.row.key == row.key; });
    if (it != rows_.end()) {
      next.push_back(std::move(*it));
      // Taking the match out leaves in rows_ only the cards whose keys are gone, which are deleted
      // below.
      rows_.erase(it);
      fill(next.back(), row, false);
    } else {
      next.push_back(Shown{row, makeRow()});
      // The stored row already equals the new one, so only the fresh flag gets the text into the
      // empty labels.
      fill(next.back(), row, true);
    }
  }
  // Deleting the frame also deletes its labels, bar and layout, which are its children.
  for (Shown& gone : rows_) delete gone.widgets.frame;
  rows_ = std::move(next);
  // In the given order, above the stretch that keeps them at the top.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    layout->removeWidget(rows_[i].widgets.frame);
    layout->insertWidget(static_cast<int>(i), rows_[i].widgets.frame);
  }
}

int CameraListView::heightFor(std::size_t visibleRows, int width) const {
  // With more rows than fit, the scroll bar narrows the cards, and narrower text may wrap onto
  // more lines.
  if (rows_.size() > visibleRows) width -= verticalScrollBar()->sizeHint().width();
  width = std::max(1, width);
  int height = 0;
  const std::size_t n = std::min(visibleRows, rows_.size());
  for (std::size_t i = 0; i < n; ++i) {
    QWidget* frame = rows_[i].widgets.frame;
    const int h = frame->hasHeightForWidth() ? frame->heightForWidth(width) : frame->sizeHint().height();
    // Spacing counts only between cards: three of 50 pixels need 50 + 56 + 56 = 162.
    height += h + (i > 0 ? kRowSpacing : 0);
  }
  return height;
}

CameraListView::RowWidgets CameraListView::rowWidgets(std::size_t index) const {
  // An index past the end gives a set of null pointers.
  return index < rows_.size() ? rows_[index].widgets : RowWidgets{};
}

}  // namespace camfw
