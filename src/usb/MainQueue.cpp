#include "usb/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace camfw {

void postToMain(std::function<void()> step) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;  // no event loop: nothing would ever run the step
  QMetaObject::invokeMethod(app, std::move(step), Qt::QueuedConnection);
}

bool isMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace camfw
