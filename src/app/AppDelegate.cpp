/*
 * Builds the update window from a Qt Designer description and ties its controls to the core that
 * does the updating. Loading checks the controls, wraps them, hands the wrappers to the core as
 * outlets and then creates the camera list, so until a load succeeds there is no list and calls
 * meant for it do nothing. Button presses go to the list while it is active and otherwise to the
 * core. Closing passes through a guard that refuses while a camera is being written, and the end
 * of a run closes the box that explained the refusal.
 */
#include "app/AppDelegate.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QUiLoader>
#include <cstdio>

#include "app/WindowLayout.h"
#include "io/ShownText.h"

namespace camfw {
namespace {

// Creates the progress ring for the interface description's custom widget.
class InterfaceLoader final : public QUiLoader {
 public:
  // QUiLoader calls this for the widgets it builds. Without the override the typed lookup of the
  // ring in loadInterface would find nothing and the load would fail.
  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
    if (className == QStringLiteral("ProgressView")) {
      auto* view = new ProgressView(parent);
      view->setObjectName(name);
      return view;
    }
    return QUiLoader::createWidget(className, parent, name);
  }
};

// Asks the delegate before the window closes.
class CloseGuard final : public QObject {
 public:
  // The window is the guard's parent and deletes it, so the guard needs no owner of its own.
  CloseGuard(QObject* window, AppDelegate* delegate) : QObject(window), delegate_(delegate) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning true stops the event here, before the window can accept it; ignoring it makes
    // QWidget::close() report false.
    if (event->type() == QEvent::Close && !delegate_->windowMayClose()) {
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  AppDelegate* delegate_;
};

// Assistive technology sees the main window as a window (a bare widget would be a "filler")
// and the ring as a progress bar.
QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
  if (QAccessibleInterface* ring = ProgressView::accessibleFor(className, object)) return ring;
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget && widget->isWindow() && widget->objectName() == QStringLiteral("window") &&
      className == QLatin1String("QWidget")) {
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  // Null tells Qt that this factory has no answer, and Qt goes on to its other ones.
  return nullptr;
}

QString L(const char* key) { return ui::localizedStringForKey(QString::fromLatin1(key), QString()); }

}  // namespace

void AppDelegate::installDesktopIdentity() {
  QGuiApplication::setDesktopFileName(QStringLiteral(CAMFW_APP_ID));
  QGuiApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral(CAMFW_APP_ID), QIcon(QStringLiteral(":/camfw/icons/camfw-updater.svg"))));
  // The static local runs the installation once per process, however often this method is called.
  static const bool installed = [] {
    QAccessible::installFactory(accessibleFor);
    return true;
  }();
  (void)installed;
}

AppDelegate::AppDelegate() {
  core_.alerts = &alertFactory_;
  core_.events = this;
  app::bindWindowLayout(core_.presenter());
}

// core_ is declared first and so destroyed last, after the window and the wrappers. Its pointers
// to them are therefore cleared by hand, and the list goes before anything it refers to.
AppDelegate::~AppDelegate() {
  list_.reset();  // its workers wait for runs that have begun writing their cameras
  // The controls go with the window; nothing may reach them through the outlets afterwards.
  core_.events = nullptr;
  core_.button_update = nullptr;
  core_.progressText = nullptr;
  core_.myProgressView = nullptr;
  core_.alerts = nullptr;
  core_.setWindow(nullptr);
  core_.presenter().layOut = nullptr;
}

// The refusal box closes first, then the list may take over the window: it holds back while the
// single camera's run is active and looks again here.
void AppDelegate::onUpdateFinished(const UpdateOutcome&) {
  runEnded();
  if (list_) list_->singleRunEnded();
}

void AppDelegate::onOtherDeviceArrived(const usb::DeviceInfo& device) {
  if (list_) list_->otherDeviceArrived(device);
}

void AppDelegate::onOtherDeviceRemoved(const usb::DeviceInfo& device) {
  if (list_) list_->otherDeviceRemoved(device);
}

void AppDelegate::Patch_Firmware(void* sender) {
  if (list_ && list_->active()) {
    list_->buttonPressed();
    return;
  }
  core_.Patch_Firmware(sender);
}

// Has no effect before loadInterface has succeeded, as the list does not exist yet.
void AppDelegate::setRowEcho(std::function<void(const QString&)> echo) {
  if (list_) list_->view()->setEcho(std::move(echo));
}

void AppDelegate::onRunNotInHistory(const std::string& why) {
  std::fprintf(stderr, "camfw-updater: the run is not in the history (%s)\n", io::shownText(why).c_str());
}

// Members are set only once all controls are found, so a failed load leaves them as they were and
// the half-built widget is freed on return. `error` is written only on failure and must not be
// null.
bool AppDelegate::loadInterface(const QString& uiFile, QString* error) {
  installDesktopIdentity();
  QFile file(uiFile);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read the interface description %1").arg(uiFile);
    return false;
  }
  InterfaceLoader loader;
  std::unique_ptr<QWidget> loaded(loader.load(&file, nullptr));
  if (!loaded) {
    *error = QStringLiteral("%1: %2").arg(uiFile, loader.errorString());
    return false;
  }
  auto* button = loaded->findChild<QPushButton*>(QStringLiteral("button_update"));
  auto* label = loaded->findChild<QLabel*>(QStringLiteral("progressText"));
  auto* view = loaded->findChild<ProgressView*>(QStringLiteral("myProgressView"));
  if (loaded->objectName() != QStringLiteral("window") || !button || !label || !view) {
    *error =
        QStringLiteral("%1 lacks one of window, button_update, progressText (QLabel), myProgressView (ProgressView)")
            .arg(uiFile);
    return false;
  }
  // The status text may lie over the button; clicks must still reach the button.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setAccessibleName(L("Accessible_Status_Text"));
  view->setAccessibleName(L("Accessible_Progress_Ring"));
  button->raise();

  // The raw control pointers stay valid after the move, because the controls are children of the
  // window.
  windowWidget_ = std::move(loaded);
  button_ = button;
  label_ = label;
  progressView_ = view;
  qtWindow_ = std::make_unique<ui::QtWindow>(windowWidget_.get());
  qtButton_ = std::make_unique<ui::QtButton>(button);
  qtTextField_ = std::make_unique<ui::QtTextField>(label);
  progressAnchor_ = std::make_unique<ui::AnchoredFrame>(view);  // stays where it is, bottom-anchored
  new ui::AnchorKeeper(windowWidget_.get(), {&qtTextField_->anchor(), &qtButton_->anchor(), progressAnchor_.get()});

  core_.setWindow(qtWindow_.get());
  core_.button_update = qtButton_.get();
  core_.progressText = qtTextField_.get();
  core_.myProgressView = view;
  // Comes after windowWidget_ is set, since the list's constructor parents its view to that
  // window. From here on takesOtherDevices() answers true.
  list_ = std::make_unique<CameraListMode>(*this);

  QObject::connect(button, &QPushButton::clicked, button, [this, button] { Patch_Firmware(button); });
  new CloseGuard(windowWidget_.get(), this);
  // Ctrl+Q closes the window as its close button would, so the same guard decides.
  auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), windowWidget_.get());
  QObject::connect(quit, &QShortcut::activated, windowWidget_.get(), [this] {
    // close() returns false when the guard refuses, and the program then keeps running.
    if (windowWidget_->close()) QCoreApplication::quit();
  });
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QObject::connect(app, &QCoreApplication::aboutToQuit, windowWidget_.get(), [this] { applicationWillTerminate(); });
  }
  return true;
}

// With downloadInProgress 1 and downloadCompleted 0 the close is refused; once downloadCompleted
// is 1 it is allowed, unless the list is still writing.
bool AppDelegate::windowMayClose() {
  const bool listWriting = list_ && list_->writing();
  const bool writing = listWriting || (core_.downloadInProgress != 0 && core_.downloadCompleted != 1);
  if (!writing) return true;
  // refusal_ is a QPointer, so it turns null by itself when the box is deleted.
  if (refusal_ && refusal_->isVisible()) {  // a second try while the first box is open: that box says it
    refusal_->raise();
    refusal_->activateWindow();
    return false;
  }
  refusal_ = ui::newMessageBox(ui::kAlertStyleWarning, windowWidget_.get());
  refusal_->setText(listWriting ? list_->closeRefusedText() : core_.presenter().closeRefusedText());
  refusal_->setStandardButtons(QMessageBox::Ok);
  ui::openCentred(refusal_);
  return false;
}

void AppDelegate::runEnded() {
  if (refusal_) refusal_->close();  // it deletes itself
}

void AppDelegate::showWindow() {
  if (!windowWidget_) return;
  QScreen* screen = windowWidget_->screen() ? windowWidget_->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    QRect g = windowWidget_->geometry();
    // Moves without resizing: a 440 by 200 window on an available area of 1920 by 1040 at the
    // origin lands at x 740, y 420.
    g.moveCenter(screen->availableGeometry().center());
    windowWidget_->setGeometry(g);
  }
  windowWidget_->show();
}

}  // namespace camfw
