/*
 * Alerts gather their texts and buttons privately and join the factory's shared list when their
 * sheet begins; answer() later takes the completion from there and runs it.
 */
#include "update/HeadlessToolkit.h"

namespace camfw::ui {

void HeadlessWindow::setFrame(const Rect& frame, bool display, bool animate) {
  (void)display;
  (void)animate;
  frame_ = frame;
}

namespace {

class RecordingAlert final : public Alert {
 public:
  explicit RecordingAlert(std::shared_ptr<std::vector<RecordingAlertFactory::Shown>> sink) : sink_(std::move(sink)) {}
  void addButtonWithTitle(const QString& title) override { alert_.buttons.push_back(title); }
  void setMessageText(const QString& text) override { alert_.messageText = text; }
  void setInformativeText(const QString& text) override { alert_.informativeText = text; }
  void setAlertStyle(int style) override { alert_.style = style; }
  void beginSheetModalForWindow(Window* window, std::function<void(int)> completion) override {
    alert_.window = window;
    alert_.completion = std::move(completion);
    // An alert never begun leaves no entry, so indexes follow the order of beginning, not of
    // creation.
    sink_->push_back(alert_);
  }

 private:
  // Shared ownership keeps the list alive for an alert that outlives its factory.
  std::shared_ptr<std::vector<RecordingAlertFactory::Shown>> sink_;
  RecordingAlertFactory::Shown alert_;
};

}  // namespace

std::unique_ptr<Alert> RecordingAlertFactory::newAlert() { return std::make_unique<RecordingAlert>(shown_); }

void RecordingAlertFactory::answer(std::size_t index, int returnCode) {
  if (index >= shown_->size()) return;
  // Taken out before the call, since a completion that begins another alert may reallocate the
  // list.
  std::function<void(int)> completion = std::move((*shown_)[index].completion);
  (*shown_)[index].completion = nullptr;
  if (completion) completion(returnCode);
}

}  // namespace camfw::ui
