#pragma once
// Toolkit controls that only hold their state: for programs without a window (the command line
// derives from them to print what changes) and for checking the delegate without a display.
#include <functional>
#include <memory>
#include <vector>

#include "update/Toolkit.h"

namespace camfw::ui {

class HeadlessWindow : public Window {
 public:
  explicit HeadlessWindow(Rect frame = {100, 100, 440, 160}) : frame_(frame) {}
  Rect frame() const override { return frame_; }
  void setFrame(const Rect& frame, bool display, bool animate) override;
  void setTitle(const QString& title) override { title_ = title; }
  QString title() const override { return title_; }

 private:
  Rect frame_;
  QString title_;
};

class HeadlessTextField : public TextField {
 public:
  explicit HeadlessTextField(Rect frame = {20, -10, 400, 110}) : frame_(frame) {}
  Rect frame() const override { return frame_; }
  void setFrame(const Rect& frame) override { frame_ = frame; }
  void setStringValue(const QString& text) override { text_ = text; }
  QString stringValue() const override { return text_; }

 private:
  Rect frame_;
  QString text_;
};

class HeadlessButton : public Button {
 public:
  explicit HeadlessButton(Rect frame = {120, 10, 200, 32}) : frame_(frame) {}
  Rect frame() const override { return frame_; }
  void setFrame(const Rect& frame) override { frame_ = frame; }
  void setEnabled(bool enabled) override { enabled_ = enabled; }
  bool isEnabled() const override { return enabled_; }
  void setHidden(bool hidden) override { hidden_ = hidden; }
  bool isHidden() const override { return hidden_; }
  void setTitle(const QString& title) override { title_ = title; }
  QString title() const { return title_; }
  void setBezelStyle(int style) override { bezelStyle_ = style; }
  int bezelStyle() const { return bezelStyle_; }

 private:
  Rect frame_;
  bool enabled_ = true;
  bool hidden_ = false;
  QString title_;
  int bezelStyle_ = 0;
};

class HeadlessProgress : public ProgressDisplay {
 public:
  void setProgress(float progress) override { progress_ = progress; }
  float progress() const override { return progress_; }
  void setNeedsDisplay(bool needs) override {
    if (needs) ++redraws_;
  }
  int redrawRequests() const { return redraws_; }

 private:
  float progress_ = 0;
  int redraws_ = 0;
};

// Alerts that are recorded when begun and answered by whoever holds the factory.
class RecordingAlertFactory : public AlertFactory {
 public:
  struct Shown {
    QString messageText;
    QString informativeText;
    std::vector<QString> buttons;
    int style = 0;
    Window* window = nullptr;
    std::function<void(int)> completion;  // empty once answered
  };

  std::unique_ptr<Alert> newAlert() override;
  const std::vector<Shown>& shown() const { return *shown_; }
  // Presses the button with this return code on alert `index` (the completion runs once).
  void answer(std::size_t index, int returnCode);

 private:
  std::shared_ptr<std::vector<Shown>> shown_ = std::make_shared<std::vector<Shown>>();
};

}  // namespace camfw::ui
