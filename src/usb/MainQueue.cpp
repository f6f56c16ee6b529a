#include "usb/MainQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <utility>

#include "usb/HandOff.h"

// Under ThreadSanitizer the hand-off through Qt's event queue is made visible by hand: Qt's own
// locks are not instrumented, so without this every posted step would look unordered with what
// the posting thread did before it.

namespace camfw {
namespace {

// One posted step. It is built completely before it is handed to Qt, and Qt's own code (not our
// template instances) carries it to the main thread, so the release at its making and the
// acquire on the main thread before anything reads it order everything the poster did before
// with everything done with the step.
class StepEvent final : public QEvent {
 public:
  static QEvent::Type type() {
    static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
    return registered;
  }
  explicit StepEvent(std::function<void()> step) : QEvent(type()), step_(std::move(step)) { usb::handOver(this); }
  // Qt deletes the event on the main thread: once it has run, or unrun when the loop goes away.
  ~StepEvent() override { received(this); }
  void run() {
    if (step_) step_();
  }

  static void received(QEvent* event) { usb::handedOver(event); }

 private:
  std::function<void()> step_;
};

// Runs the steps on the thread it lives in: the main thread.
class StepReceiver final : public QObject {
 public:
  bool event(QEvent* event) override {
    StepEvent::received(event);  // before its type is read
    if (event->type() != StepEvent::type()) return QObject::event(event);
    static_cast<StepEvent*>(event)->run();
    return true;
  }
};

// The receiver on the application's thread, made on first use by whatever thread posts first
// and moved there. It lives as long as the process: steps may be posted until the end.
StepReceiver* receiverFor(QCoreApplication* app) {
  static StepReceiver* const receiver = [app] {
    auto* made = new StepReceiver;
    made->moveToThread(app->thread());
    return made;
  }();
  return receiver;
}

}  // namespace

void postToMain(std::function<void()> step) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;  // no event loop: nothing would ever run the step
  StepReceiver* receiver = receiverFor(app);
  auto* event = new StepEvent(std::move(step));
  // Qt's list of posted events is kept under Qt's own lock, which TSan cannot see: what Qt does
  // with it here is Qt's, not camfw's, to check.
  usb::libraryBegin();
  QCoreApplication::postEvent(receiver, event);  // Qt owns the event from here on
  usb::libraryEnd();
}

bool isMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace camfw
