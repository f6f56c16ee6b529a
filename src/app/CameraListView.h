#pragma once
// The window's list of cameras: a row per camera, with its name, its versions, how it stands
// and, while it is written, a bar of its own. It scrolls once it holds more rows than fit.
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "update/CameraListText.h"

namespace camfw {

// A row's bar: the share written so far, in the palette's highlight over a track in its mid
// colour, so that it reads on a light and a dark theme alike.
class RowBar final : public QWidget {
 public:
  explicit RowBar(QWidget* parent = nullptr);
  void setValue(int percent);
  int value() const { return value_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int value_ = 0;
};

class CameraListView final : public QScrollArea {
 public:
  // What one row shows; `key` stays with its camera while the rows come and go.
  struct Row {
    std::uint64_t key = 0;
    CameraRowText text;
    bool bar = false;  // the camera is being written: its bar shows `percent`
    double percent = 0;
  };

  explicit CameraListView(QWidget* parent = nullptr);

  // Shows these rows, in this order: a row keeps its widgets while its key stays.
  void setRows(const std::vector<Row>& rows);
  std::size_t rowCount() const { return rows_.size(); }
  // The height that shows `visibleRows` of the present rows whole (fewer when there are fewer),
  // in a list `width` wide.
  int heightFor(std::size_t visibleRows, int width) const;
  // Also hands the line of each row whose text changed to `echo` (scripts that drive the window
  // read them so).
  void setEcho(std::function<void(const QString&)> echo) { echo_ = std::move(echo); }

  // The widgets of a row, for tests.
  struct RowWidgets {
    QWidget* frame = nullptr;
    QLabel* title = nullptr;
    QLabel* versions = nullptr;
    QLabel* state = nullptr;
    RowBar* bar = nullptr;
  };
  RowWidgets rowWidgets(std::size_t index) const;

 private:
  struct Shown {
    Row row;
    RowWidgets widgets;
  };
  RowWidgets makeRow();
  void fill(Shown& shown, const Row& row, bool fresh);

  QWidget* content_;
  std::vector<Shown> rows_;
  std::function<void(const QString&)> echo_;
};

}  // namespace camfw
