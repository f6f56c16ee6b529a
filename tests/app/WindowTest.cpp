// The window loaded from the installed interface description: start-up state, where the
// layouts put the controls on screen, the verdict states and the removal alert as a sheet.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <condition_variable>
#include <mutex>

#include "app/AppDelegate.h"
#include "app/AppTestSupport.h"
#include "discovery/DiscoveryTestSupport.h"
#include "sim/SimHost.h"
#include "sim/SpiFlashModel.h"
#include "usb/MainQueue.h"

// Readable failures for the geometry types.
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << p.x() << "," << p.y(); }
inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }

namespace camfw::ui {
inline void PrintTo(const Rect& r, std::ostream* os) { *os << r.x << "," << r.y << " " << r.width << "x" << r.height; }
}  // namespace camfw::ui

namespace camfw {
namespace {

// Runs the event loop until `done` holds; false when it did not within a minute (a guard for a
// run that hangs, not a timing check). QTest's QTRY macros would not fail a gtest case.
template <typename Done>
bool eventually(Done done) {
  QDeadlineTimer guard(std::chrono::seconds(60));
  while (!done()) {
    if (guard.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

using test::drainMainQueue;

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::ensureQtApp<QApplication>();
    test::quietOffscreenSizeHints();
  }

  void SetUp() override {
    ui::setStringsLanguage(QStringLiteral("en"));
    setClock(clock);
    usb::setHost(host);
    test::writeCatalogue(dir(), {{"cam_QT40615_v110.bin", 0x110}});
    delegate = std::make_unique<AppDelegate>();
    QString error;
    ASSERT_TRUE(delegate->loadInterface(QStringLiteral(CAMFW_SOURCE_DIR "/resources/ui/MainWindow.ui"), &error))
        << error.toStdString();
    delegate->core().launchOptions.catalogue.resourceDir = dir();
    delegate->core().launchOptions.stateFolder = std::filesystem::path(dir()) / "state";
    delegate->core().launchOptions.catalogue.passphrase = test::kTestPassphrase;
    delegate->showWindow();
    drainMainQueue();
    shownTopLeft = topLeft();
    delegate->applicationDidFinishLaunching();
    drainMainQueue();
  }

  void TearDown() override {
    delegate.reset();
    drainMainQueue();
    usb::setHost(nullptr);
    setClock(std::make_shared<SystemClock>());
  }

  std::shared_ptr<sim::SimCamera> plug(std::uint16_t version) {
    SyntheticImageSpec image;
    image.firmwareVersion = version;
    const std::filesystem::path file = dir() / "camera.img";
    test::writeFile(file, makeSyntheticImage(image));
    std::string error;
    auto camera = sim::SimCamera::fromSpec("hxm4,chip=0xb3,image=" + file.string(), &error);
    EXPECT_TRUE(camera) << error;
    host->plug(camera);
    drainMainQueue();
    return camera;
  }

  // A camera of firmware `version` with its own serial (none: "") and port, and more options.
  std::shared_ptr<sim::SimCamera> plugCamera(std::uint16_t version, const std::string& serial, const std::string& port,
                                             const std::string& more = "") {
    SyntheticImageSpec image;
    image.firmwareVersion = version;
    const std::filesystem::path file = dir() / ("camera-" + port + ".img");
    test::writeFile(file, makeSyntheticImage(image));
    std::string options = "hxm4,chip=0xb3,image=" + file.string() + ",port=" + port;
    if (!serial.empty()) options += ",serial=" + serial;
    if (!more.empty()) options += "," + more;
    std::string error;
    auto camera = sim::SimCamera::fromSpec(options, &error);
    EXPECT_TRUE(camera) << error;
    host->plug(camera);
    drainMainQueue();
    return camera;
  }

  // The list's rows as they read, one line each.
  std::vector<std::string> rowLines() const {
    std::vector<std::string> lines;
    CameraListView* view = delegate->cameraList()->view();
    for (std::size_t i = 0; i < view->rowCount(); ++i) {
      const CameraListView::RowWidgets w = view->rowWidgets(i);
      lines.push_back(w.frame->accessibleName().toStdString());
    }
    return lines;
  }
  bool listShown() const { return delegate->cameraList()->active() && delegate->cameraList()->view()->isVisible(); }

  // Presses the button and answers the confirmation with its first button; its text, or empty
  // when no question came.
  QString pressAndConfirm() {
    QTest::mouseClick(delegate->updateButton(), Qt::LeftButton);
    const auto boxes = openBoxes();
    if (boxes.size() != 1) return QString();
    QMessageBox* box = boxes.front();
    const QString text = box->text();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QStringLiteral("Update")) b->click();
    drainMainQueue();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return text;
  }

  // The message boxes on the window that are still open.
  std::vector<QMessageBox*> openBoxes() const {
    std::vector<QMessageBox*> open;
    for (QMessageBox* box : delegate->windowWidget()->findChildren<QMessageBox*>())
      if (box->isVisible()) open.push_back(box);
    return open;
  }

  static std::string keyName(Qt::Key key) { return QKeySequence(key).toString().toStdString(); }

  // Makes the window the active one, as a click into it would: keys and shortcuts reach it.
  static void activate(QWidget* window) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }

  QPoint topLeft() const { return delegate->windowWidget()->geometry().topLeft(); }
  std::filesystem::path dir() const { return resources.path().toStdString(); }

  QTemporaryDir resources;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<sim::SimHost> host = std::make_shared<sim::SimHost>();
  std::unique_ptr<AppDelegate> delegate;
  QPoint shownTopLeft;
};

TEST_F(WindowTest, StartsCompactWithTheWaitingTextAndNoButton) {
  QWidget* window = delegate->windowWidget();
  EXPECT_EQ(window->size(), QSize(440, 160));
  EXPECT_EQ(topLeft(), shownTopLeft) << "the window keeps its top edge and grows downwards";
  EXPECT_TRUE(delegate->updateButton()->isHidden());
  EXPECT_FALSE(delegate->updateButton()->isEnabled());
  EXPECT_EQ(delegate->qtButton()->bezelStyle(), ui::kBezelStyleTexturedSquare);
  EXPECT_EQ(delegate->updateButton()->text(), QStringLiteral("Update Firmware"));
  EXPECT_EQ(delegate->statusLabel()->text(), QStringLiteral("Please connect your camera."));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Camera Firmware Updater"));
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint) << "no maximise button";
  EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
}

// The window's frame is its content area in y-up coordinates of the screen's available area,
// read back as it was set.
TEST_F(WindowTest, AFrameIsTheContentAreaMeasuredUpFromTheScreensBottomLeft) {
  QWidget* window = delegate->windowWidget();
  const QRect area = window->screen()->availableGeometry();
  const ui::Rect frames[] = {{100, 50, 440, 160}, {10, 10, 440, 300}, {300, 400, 440, 300}, {37, 211, 440, 160}};
  for (const ui::Rect& f : frames) {
    SCOPED_TRACE(testing::Message() << f.x << "," << f.y << " " << f.width << "x" << f.height);
    delegate->qtWindow()->setFrame(f, true, true);
    drainMainQueue();
    const int w = static_cast<int>(f.width), h = static_cast<int>(f.height);
    EXPECT_EQ(window->geometry(),
              QRect(area.x() + static_cast<int>(f.x), area.y() + area.height() - static_cast<int>(f.y) - h, w, h));
    EXPECT_EQ(delegate->qtWindow()->frame(), f);
    EXPECT_EQ(window->minimumSize(), QSize(w, h));
    EXPECT_EQ(window->maximumSize(), QSize(w, h));
  }
}

// A layout that keeps the window's top edge (its origin moved down by the growth) leaves the
// window where it is: as it was shown, after the user moved it, and after it was maximised,
// when it goes back to its place before that. Neither the content area nor the decorated
// frame around it moves.
TEST_F(WindowTest, TheWindowKeepsItsPlaceAcrossLayoutsThatKeepItsTopEdge) {
  QWidget* window = delegate->windowWidget();
  enum class Start { AsShown, Moved, Maximised };
  for (const Start start : {Start::AsShown, Start::Moved, Start::Maximised}) {
    SCOPED_TRACE(static_cast<int>(start));
    window->showNormal();
    delegate->qtWindow()->setFrame(ui::Rect{200, 300, 440, 160}, true, true);
    if (start == Start::Moved) window->move(window->pos() + QPoint(-73, 41));  // places the decorated frame
    drainMainQueue();
    const QPoint content = window->geometry().topLeft();
    const QPoint decorated = window->frameGeometry().topLeft();
    if (start == Start::Maximised) {
      window->showMaximized();
      drainMainQueue();
      ASSERT_TRUE(window->isMaximized());
    }
    for (const int height : {300, 160, 160, 300, 160}) {
      SCOPED_TRACE(height);
      ui::Rect f = delegate->qtWindow()->frame();
      f.y += f.height - height;
      f.height = height;
      delegate->qtWindow()->setFrame(f, true, true);
      drainMainQueue();
      EXPECT_FALSE(window->isMaximized());
      EXPECT_EQ(window->size(), QSize(440, height));
      EXPECT_EQ(window->geometry().topLeft(), content);
      EXPECT_EQ(window->frameGeometry().topLeft(), decorated);
    }
  }
}

// A window near the screen's bottom edge that grows for the run moves up instead of growing
// past the edge, where the warning not to unplug would be hidden; with room below it keeps its
// top edge as before.
TEST_F(WindowTest, AGrowingWindowStaysOnItsScreen) {
  QWidget* window = delegate->windowWidget();
  const QRect area = window->screen()->availableGeometry();
  struct Case {
    const char* name;
    double bottom;  // the compact window's bottom edge above the area's bottom
    bool keepsTop;
  } cases[] = {{"room below", 200, true}, {"near the edge", 20, false}, {"on the edge", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delegate->qtWindow()->setFrame(ui::Rect{100, c.bottom, 440, 160}, true, true);
    drainMainQueue();
    const int top = window->geometry().top();
    delegate->resize_app_window(true, true);
    drainMainQueue();
    EXPECT_EQ(window->size(), QSize(440, 300));
    EXPECT_LE(window->frameGeometry().bottom(), area.bottom()) << "the whole window stays on the screen";
    if (c.keepsTop) {
      EXPECT_EQ(window->geometry().top(), top);
    } else {
      EXPECT_LT(window->geometry().top(), top);
      EXPECT_EQ(window->frameGeometry().bottom(), area.bottom()) << "moved up only as far as needed";
    }
    delegate->resize_app_window(false, false);
    drainMainQueue();
  }
}

// What assistive technology finds: a window, a named status text, a named button, and the ring
// as a named progress bar whose value is the percentage.
TEST_F(WindowTest, ScreenReadersFindTheWindowTheTextTheButtonAndTheRingsValue) {
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(delegate->windowWidget());
  ASSERT_TRUE(window);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Camera Firmware Updater"));

  QAccessibleInterface* text = QAccessible::queryAccessibleInterface(delegate->statusLabel());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("Status"));

  plug(0x100);
  QAccessibleInterface* button = QAccessible::queryAccessibleInterface(delegate->updateButton());
  ASSERT_TRUE(button);
  EXPECT_EQ(button->role(), QAccessible::Button);
  EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Update Firmware"));

  QAccessibleInterface* ring = QAccessible::queryAccessibleInterface(delegate->progressView());
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->role(), QAccessible::ProgressBar);
  EXPECT_EQ(ring->text(QAccessible::Name), QStringLiteral("Update progress"));
  QAccessibleValueInterface* value = ring->valueInterface();
  ASSERT_TRUE(value);
  delegate->progressView()->setProgress(42.0f);
  EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 42.0);
  EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0.0);
  EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 100.0);
  EXPECT_EQ(ring->text(QAccessible::Value), QStringLiteral("42%"));
}

// Desktop shells match the window to its desktop entry and show its icon.
TEST_F(WindowTest, TheWindowNamesItsDesktopEntryAndHasAnIcon) {
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.camfw.Updater"));
  const QIcon icon = delegate->windowWidget()->windowIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_FALSE(icon.pixmap(48, 48).isNull()) << "the built-in icon draws where the theme has none";
}

TEST_F(WindowTest, LayoutsPlaceTheControlsFromTheBottomEdge) {
  struct Case {
    bool large, needButton;
    int height;
    int textTop, buttonTop, ringTop;  // Qt coordinates: distance from the content's top edge
  } cases[] = {
      // text 400x110, button 200x32, ring 200x170 at 120 above the bottom
      {false, false, 160, 160 + 10 - 110, 160 - 10 - 32, 160 - 120 - 170},
      {false, true, 160, 160 - 10 - 110, 160 - 10 - 32, 160 - 120 - 170},
      {true, false, 300, 300 + 30 - 110, 300 - 30 - 32, 300 - 120 - 170},
      {true, true, 300, 300 + 30 - 110, 300 - 30 - 32, 300 - 120 - 170},
      {false, false, 160, 160 + 10 - 110, 160 - 10 - 32, 160 - 120 - 170},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "large=" << c.large << " needButton=" << c.needButton);
    delegate->resize_app_window(c.large, c.needButton);
    drainMainQueue();
    EXPECT_EQ(delegate->windowWidget()->size(), QSize(440, c.height));
    EXPECT_EQ(delegate->windowWidget()->minimumSize(), QSize(440, c.height)) << "the layout's size is fixed";
    EXPECT_EQ(delegate->windowWidget()->maximumSize(), QSize(440, c.height)) << "the layout's size is fixed";
    EXPECT_EQ(topLeft(), shownTopLeft);
    EXPECT_EQ(delegate->statusLabel()->geometry(), QRect(20, c.textTop, 400, 110));
    EXPECT_EQ(delegate->updateButton()->geometry(), QRect(120, c.buttonTop, 200, 32));
    EXPECT_EQ(delegate->progressView()->geometry(), QRect(120, c.ringTop, 200, 170)) << "the ring is not moved";
  }
}

TEST_F(WindowTest, AnOfferShowsTheButtonAboveWhichTheTextIsRaised) {
  plug(0x100);
  EXPECT_FALSE(delegate->updateButton()->isHidden());
  EXPECT_TRUE(delegate->updateButton()->isEnabled());
  EXPECT_EQ(delegate->statusLabel()->text(),
            QStringLiteral(
                "Example Camera is ready to be updated.\nNew firmware 000110 is available (the camera has 000100)."));
  EXPECT_EQ(delegate->statusLabel()->y(), 40);
  // The button takes the clicks where the text lies over it.
  const QPoint centre = delegate->updateButton()->geometry().center();
  EXPECT_EQ(delegate->windowWidget()->childAt(centre), delegate->updateButton());
}

// The whole road through the window: the button asks for confirmation, the first button runs
// the update, the ring and the text follow it, and the completion names the new version.
TEST_F(WindowTest, TheUpdateButtonConfirmsAndRunsTheUpdateToItsCompletionText) {
  auto camera = plug(0x100);
  QTest::mouseClick(delegate->updateButton(), Qt::LeftButton);
  auto boxes = delegate->windowWidget()->findChildren<QMessageBox*>();
  ASSERT_EQ(boxes.size(), 1);
  QMessageBox* box = boxes.front();
  EXPECT_EQ(box->text(), QStringLiteral("Update the camera's firmware now?"));
  ASSERT_EQ(box->buttons().size(), 2);
  for (QAbstractButton* b : box->buttons())
    if (b->text() == QStringLiteral("Update")) b->click();

  const QString done = QStringLiteral("Firmware 000110 has been installed. Please reconnect your camera.");
  EXPECT_TRUE(eventually([&] { return delegate->statusLabel()->text() == done; }))
      << delegate->statusLabel()->text().toStdString();
  EXPECT_TRUE(delegate->updateButton()->isHidden());
  EXPECT_EQ(delegate->windowWidget()->size(), QSize(440, 300)) << "the large layout shows the ring";
  EXPECT_EQ(delegate->core().downloadCompleted, 1);
  EXPECT_EQ(delegate->progressView()->progress(), 100.0f) << "full once verified";

  // Unplugging the updated camera goes back to waiting, without an alert.
  host->unplug(camera);
  drainMainQueue();
  EXPECT_EQ(delegate->statusLabel()->text(), QStringLiteral("Please connect your camera."));
  EXPECT_EQ(delegate->windowWidget()->size(), QSize(440, 160));
  EXPECT_EQ(delegate->progressView()->progress(), 0.0f);
  for (QMessageBox* shown : delegate->windowWidget()->findChildren<QMessageBox*>())
    EXPECT_FALSE(shown->isVisible()) << "no alert after a completed update";
}

TEST_F(WindowTest, ACloseRefusedDuringARunLeavesNoBoxOnceTheRunHasEnded) {
  auto camera = plug(0x100);
  // The camera holds the run's requests until the close has been refused.
  struct Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true;
    void release() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        held = false;
      }
      changed.notify_all();
    }
  };
  auto hold = std::make_shared<Hold>();
  const auto release = std::shared_ptr<void>(nullptr, [hold](void*) { hold->release(); });  // also on a failed check
  camera->setRequestGate([hold] {
    if (isMainThread()) return;
    std::unique_lock<std::mutex> lock(hold->mutex);
    hold->changed.wait(lock, [&] { return !hold->held; });
  });
  QTest::mouseClick(delegate->updateButton(), Qt::LeftButton);
  auto boxes = delegate->windowWidget()->findChildren<QMessageBox*>();
  ASSERT_EQ(boxes.size(), 1);
  for (QAbstractButton* b : boxes.front()->buttons())
    if (b->text() == QStringLiteral("Update")) b->click();
  ASSERT_TRUE(eventually([&] { return delegate->core().downloadInProgress == 1; }));
  EXPECT_FALSE(delegate->windowWidget()->close());
  ASSERT_EQ(openBoxes().size(), 1);
  QPointer<QMessageBox> refusal = openBoxes().front();
  EXPECT_EQ(refusal->text(), QStringLiteral("The update is erasing the flash right now. Closing the window would "
                                            "leave the camera unusable: please wait until the update has finished."));
  hold->release();
  // The run's end closes it: the user is not left answering a question that no longer holds.
  EXPECT_TRUE(eventually([&] { return !refusal || !refusal->isVisible(); }));
  EXPECT_EQ(delegate->core().downloadCompleted, 1);
  EXPECT_TRUE(delegate->windowWidget()->isVisible());
}

// The alert says what happened and what to do; its button closes it and the window goes on.
TEST_F(WindowTest, RemovalDuringAnUpdateRaisesACentredSheetAfterWhichTheWindowGoesOn) {
  auto camera = plug(0x100);
  delegate->core().downloadInProgress = 1;
  host->unplug(camera);
  drainMainQueue();

  const auto boxes = openBoxes();
  ASSERT_EQ(boxes.size(), 1);
  QMessageBox* box = boxes.front();
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->text(), QStringLiteral("The camera was removed while it was being written."));
  EXPECT_EQ(box->informativeText(), QStringLiteral("It may not work until its firmware is written again. Plug it "
                                                   "back in: the updater will offer to write it again."));
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->buttons().front()->text(), QStringLiteral("Close"));
  const QPoint offCentre = box->frameGeometry().center() - delegate->windowWidget()->frameGeometry().center();
  EXPECT_LE(offCentre.manhattanLength(), 2) << "the alert is centred on the window";
  EXPECT_TRUE(delegate->updateButton()->isHidden());
  box->buttons().front()->click();
  EXPECT_TRUE(eventually([&] { return openBoxes().empty(); }));
  EXPECT_TRUE(delegate->windowWidget()->isVisible());
}

// The close button and Ctrl+Q alike: refused with a box while the camera is being written.
TEST_F(WindowTest, TheWindowStaysWhileTheCameraIsBeingWritten) {
  QWidget* window = delegate->windowWidget();
  struct Case {
    const char* name;
    std::int8_t inProgress, completed;
    bool closes;
  };
  for (const bool byKey : {false, true}) {
    for (const Case& c : {Case{"Writing", 1, 0, false}, Case{"Completed", 0, 1, true}, Case{"Idle", 0, 0, true}}) {
      SCOPED_TRACE(testing::Message() << c.name << (byKey ? " Ctrl+Q" : " close button"));
      window->show();
      activate(window);
      delegate->core().downloadInProgress = c.inProgress;
      delegate->core().downloadCompleted = c.completed;
      if (byKey) {
        QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
      } else {
        EXPECT_EQ(window->close(), c.closes);
      }
      EXPECT_EQ(window->isVisible(), !c.closes);
      if (!c.closes) {
        const auto boxes = openBoxes();
        ASSERT_EQ(boxes.size(), 1);
        QMessageBox* box = boxes.front();
        EXPECT_EQ(box->text(), ui::localizedStringForKey(QStringLiteral("Status_Msg_Close_While_Updating"), QString()));
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Camera Firmware Updater"));
        box->close();
        drainMainQueue();
      }
    }
  }
}

TEST_F(WindowTest, ABoxThatRefusedACloseClosesWhenTheRunEnds) {
  QWidget* window = delegate->windowWidget();
  delegate->core().downloadInProgress = 1;
  EXPECT_FALSE(window->close());
  EXPECT_FALSE(window->close());
  ASSERT_EQ(openBoxes().size(), 1) << "a second refusal shows the box already open";
  QPointer<QMessageBox> box = openBoxes().front();

  delegate->core().downloadInProgress = 0;
  delegate->core().downloadCompleted = 1;
  delegate->runEnded();
  drainMainQueue();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(!box || !box->isVisible());
  EXPECT_TRUE(openBoxes().empty());
  EXPECT_TRUE(window->isVisible());
  delegate->runEnded();  // with no box open it does nothing

  // A refusal right after a box was closed, before it is gone, shows a box again.
  delegate->core().downloadInProgress = 1;
  delegate->core().downloadCompleted = 0;
  EXPECT_FALSE(window->close());
  ASSERT_EQ(openBoxes().size(), 1);
  delegate->runEnded();
  EXPECT_FALSE(window->close());
  EXPECT_EQ(openBoxes().size(), 1);
  delegate->runEnded();

  delegate->core().downloadInProgress = 0;
  delegate->core().downloadCompleted = 1;
  EXPECT_TRUE(window->close()) << "the run has ended: the window may close";
}

// The button is the window's default button: shown, it has the keyboard focus, and the keys
// that press a button press it.
TEST_F(WindowTest, TheShownButtonHasTheFocusAndEnterReturnAndSpacePressIt) {
  QWidget* window = delegate->windowWidget();
  activate(window);
  QPushButton* button = delegate->updateButton();
  EXPECT_TRUE(button->isDefault());
  EXPECT_NE(window->focusWidget(), button) << "hidden, it has no focus";
  {
    QSignalSpy clicks(button, &QPushButton::clicked);
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(clicks.size(), 0) << "a hidden button is not pressed";
  }

  plug(0x100);
  EXPECT_EQ(window->focusWidget(), button);
  EXPECT_EQ(QApplication::focusWidget(), button);
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    SCOPED_TRACE(keyName(key));
    QSignalSpy clicks(button, &QPushButton::clicked);
    // Through the window, as a key from the window system arrives.
    QTest::keyClick(window->windowHandle(), key);
    EXPECT_EQ(clicks.size(), 1);
    const auto boxes = openBoxes();
    ASSERT_EQ(boxes.size(), 1) << "the confirmation is asked";
    boxes.front()->reject();  // Cancel
    drainMainQueue();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    activate(window);
    EXPECT_EQ(QApplication::focusWidget(), button) << "the focus comes back after the sheet";
  }

  // Hidden and shown again (the layout of a new verdict), it takes the focus again.
  delegate->qtButton()->setHidden(true);
  EXPECT_NE(window->focusWidget(), button);
  delegate->qtButton()->setHidden(false);
  EXPECT_EQ(window->focusWidget(), button);
  // Shown while disabled it cannot have the focus; enabled, it takes it.
  delegate->qtButton()->setHidden(true);
  delegate->qtButton()->setEnabled(false);
  delegate->qtButton()->setHidden(false);
  EXPECT_NE(window->focusWidget(), button);
  delegate->qtButton()->setEnabled(true);
  EXPECT_EQ(window->focusWidget(), button);
}

// Each style's icon and title; the first button is the default one, so Enter answers it, and
// the second is the one Escape answers. The titles come from the strings table.
TEST_F(WindowTest, AlertStylesGiveIconTitleAndTheKeysOfTheirButtons) {
  struct Case {
    int style;
    QMessageBox::Icon icon;
  } cases[] = {
      {ui::kAlertStyleQuestion, QMessageBox::Question},
      {ui::kAlertStyleCritical, QMessageBox::Critical},
      {ui::kAlertStyleWarning, QMessageBox::Warning},
      {ui::kAlertStyleInformational, QMessageBox::Information},
  };
  struct Language {
    const char* code;
    const char* title;
  } languages[] = {{"en", "Camera Firmware Updater"},
                   {"de", "Kamera-Firmware-Aktualisierung"},
                   {"fr", "Mise à jour du micrologiciel de caméra"}};
  for (const Language& language : languages) {
    ui::setStringsLanguage(QString::fromLatin1(language.code));
    for (const Case& c : cases) {
      for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(testing::Message() << language.code << " style " << c.style << " " << keyName(key));
        ui::QtAlertFactory factory;
        auto alert = factory.newAlert();
        alert->addButtonWithTitle(QStringLiteral("First"));
        alert->addButtonWithTitle(QStringLiteral("Second"));
        alert->setAlertStyle(c.style);
        std::vector<int> answers;
        alert->beginSheetModalForWindow(delegate->qtWindow(), [&answers](int code) { answers.push_back(code); });
        const auto boxes = openBoxes();
        ASSERT_EQ(boxes.size(), 1);
        QMessageBox* box = boxes.front();
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(language.title));
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("First"));
        QTest::keyClick(box, key);
        EXPECT_EQ(answers,
                  std::vector<int>{key == Qt::Key_Return ? ui::kAlertFirstButtonReturn : ui::kAlertSecondButtonReturn});
        drainMainQueue();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      }
    }
  }
  // The refusal of a close is titled the same way.
  ui::setStringsLanguage(QStringLiteral("de"));
  delegate->core().downloadInProgress = 1;
  EXPECT_FALSE(delegate->windowWidget()->close());
  ASSERT_EQ(openBoxes().size(), 1);
  EXPECT_EQ(openBoxes().front()->windowTitle(), QStringLiteral("Kamera-Firmware-Aktualisierung"));
}

TEST_F(WindowTest, SheetButtonsAnswerInTheOrderTheyWereAdded) {
  for (int pressed : {0, 1, 2}) {
    SCOPED_TRACE(pressed);
    ui::QtAlertFactory factory;
    auto alert = factory.newAlert();
    const QString titles[] = {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")};
    for (const QString& t : titles) alert->addButtonWithTitle(t);
    std::vector<int> answers;
    alert->beginSheetModalForWindow(delegate->qtWindow(), [&answers](int code) { answers.push_back(code); });
    alert.reset();  // the sheet keeps what it needs
    auto boxes = delegate->windowWidget()->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    for (QAbstractButton* b : boxes.front()->buttons())
      if (b->text() == titles[pressed]) b->click();
    EXPECT_EQ(answers, std::vector<int>{ui::kAlertFirstButtonReturn + pressed});
    drainMainQueue();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// --- several cameras ----------------------------------------------------------------------------

const char* const kOfferedA = "Example Camera, serial CAM-A | Firmware 000100, catalogue 000110 | Update offered";
const char* const kOfferedB = "Example Camera, serial CAM-B | Firmware 000100, catalogue 000110 | Update offered";
const char* const kVerifiedA =
    "Example Camera, serial CAM-A | Firmware 000110, catalogue 000110 | Verified: firmware 000110 installed";
const char* const kVerifiedB =
    "Example Camera, serial CAM-B | Firmware 000110, catalogue 000110 | Verified: firmware 000110 installed";

// A second camera beside the first turns the window into a list of both; the button writes
// both at once after one question that counts them, each row follows its own camera to its
// end, and the window does not close while they are being written.
TEST_F(WindowTest, TwoCamerasMakeAListThatUpdatesBothAtOnceEachToItsOwnEnd) {
  auto a = plugCamera(0x100, "CAM-A", "1-1");
  EXPECT_FALSE(delegate->cameraList()->active()) << "one camera: the single view, as before";
  EXPECT_EQ(delegate->statusLabel()->text(),
            QStringLiteral(
                "Example Camera is ready to be updated.\nNew firmware 000110 is available (the camera has 000100)."));
  EXPECT_EQ(delegate->windowWidget()->size(), QSize(440, 160));

  auto b = plugCamera(0x100, "CAM-B", "1-2");
  ASSERT_TRUE(eventually([&] {
    return listShown() && rowLines().size() == 2 && rowLines()[0] == kOfferedA && rowLines()[1] == kOfferedB;
  })) << testing::PrintToString(rowLines());
  EXPECT_EQ(delegate->statusLabel()->text(),
            QStringLiteral("2 cameras can be updated. Press the button to update them all."));
  EXPECT_TRUE(delegate->progressView()->isHidden()) << "each row has its own bar";
  QAccessibleInterface* listed = QAccessible::queryAccessibleInterface(delegate->cameraList()->view());
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->text(QAccessible::Name), QStringLiteral("Attached cameras"));
  EXPECT_FALSE(delegate->updateButton()->isHidden());
  EXPECT_EQ(delegate->updateButton()->text(), QStringLiteral("Update Firmware"));
  QWidget* window = delegate->windowWidget();
  EXPECT_EQ(window->width(), 440);
  EXPECT_EQ(topLeft(), shownTopLeft) << "the list keeps the window's top edge";
  const QRect list = delegate->cameraList()->view()->geometry();
  EXPECT_LT(delegate->statusLabel()->geometry().bottom(), list.top());
  EXPECT_LT(list.bottom(), delegate->updateButton()->geometry().top());
  EXPECT_LE(delegate->updateButton()->geometry().bottom(), window->height());

  // Each camera's first erase is held until the close has been refused.
  struct Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true;
    int reached = 0;
  };
  auto hold = std::make_shared<Hold>();
  const auto holdAtErase = [hold](const std::shared_ptr<sim::SimCamera>& camera) {
    sim::SpiFlashModel* flash = camera->flash();
    const std::uint64_t erases = flash->counters().erases;
    auto once = std::make_shared<bool>(false);
    camera->setRequestGate([hold, flash, erases, once] {
      if (isMainThread() || *once || flash->counters().erases == erases) return;
      *once = true;
      std::unique_lock<std::mutex> lock(hold->mutex);
      ++hold->reached;
      hold->changed.notify_all();
      hold->changed.wait(lock, [&] { return !hold->held; });
    });
  };
  const auto releaseAll = [hold] {
    {
      std::lock_guard<std::mutex> lock(hold->mutex);
      hold->held = false;
    }
    hold->changed.notify_all();
  };
  const auto released =
      std::shared_ptr<void>(nullptr, [releaseAll](void*) { releaseAll(); });  // also on a failed check
  holdAtErase(a);
  holdAtErase(b);
  EXPECT_EQ(pressAndConfirm(), QStringLiteral("Update the firmware of 2 cameras now?"));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> lock(hold->mutex);
    return hold->reached == 2;
  }));
  EXPECT_TRUE(delegate->updateButton()->isHidden()) << "nothing to press while they are written";
  EXPECT_FALSE(window->close());
  ASSERT_EQ(openBoxes().size(), 1);
  EXPECT_EQ(openBoxes().front()->text(),
            QStringLiteral("The update is erasing the flash right now. Closing the window would leave the camera "
                           "unusable: please wait until the update has finished."));
  for (const std::string& line : rowLines()) EXPECT_NE(line.find("Erasing… 0%"), std::string::npos) << line;
  releaseAll();
  ASSERT_TRUE(eventually([&] {
    return rowLines() == std::vector<std::string>{kVerifiedA, kVerifiedB};
  })) << testing::PrintToString(rowLines());
  EXPECT_TRUE(openBoxes().empty()) << "the refusal closes once nothing is being written";
  EXPECT_EQ(delegate->statusLabel()->text(),
            QStringLiteral("The updates have been installed and verified. Please reconnect the cameras."));
  EXPECT_TRUE(delegate->updateButton()->isHidden());
  EXPECT_TRUE(window->close()) << "the runs have ended: the window may close";
}

// A camera pulled out while it is being written keeps its row, which asks for it by its serial,
// and the alert of the single view says what happened; the other camera goes on to its end. Put
// back, the camera is offered the repair in its own row, and the button writes it alone.
TEST_F(WindowTest, ACameraPulledOutDuringItsRunKeepsItsRowUntilItIsBackAndRepaired) {
  auto a = plugCamera(0x100, "CAM-A", "1-1", "unplug-after=1500");
  auto b = plugCamera(0x100, "CAM-B", "1-2");
  ASSERT_TRUE(eventually([&] {
    return rowLines() == std::vector<std::string>{kOfferedA, kOfferedB};
  })) << testing::PrintToString(rowLines());
  EXPECT_EQ(pressAndConfirm(), QStringLiteral("Update the firmware of 2 cameras now?"));

  const std::string replug =
      "Example Camera, serial CAM-A | Catalogue 000110 | Removed while it was being written: plug in the camera "
      "with serial CAM-A again";
  ASSERT_TRUE(eventually([&] {
    return rowLines() == std::vector<std::string>{replug, kVerifiedB};
  })) << testing::PrintToString(rowLines());
  const auto boxes = openBoxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes.front()->icon(), QMessageBox::Critical);
  EXPECT_EQ(boxes.front()->text(), QStringLiteral("The camera was removed while it was being written."));
  boxes.front()->buttons().front()->click();
  EXPECT_TRUE(eventually([&] { return openBoxes().empty(); }));
  EXPECT_EQ(delegate->statusLabel()->text(),
            QStringLiteral(
                "A camera was removed while it was being written. Plug it back in: it will be offered the repair."));
  EXPECT_TRUE(delegate->updateButton()->isHidden()) << "nothing to write until it is back";

  host->plug(a);  // back on its port
  const std::string repair =
      "Example Camera, serial CAM-A | Catalogue 000110 | Its last update did not finish: writing it again is offered";
  ASSERT_TRUE(eventually([&] {
    return rowLines() == std::vector<std::string>{repair, kVerifiedB};
  })) << testing::PrintToString(rowLines());
  EXPECT_EQ(pressAndConfirm(), QStringLiteral("Update the firmware of one camera now?"));
  ASSERT_TRUE(eventually([&] {
    return rowLines() == std::vector<std::string>{kVerifiedA, kVerifiedB};
  })) << testing::PrintToString(rowLines());
  EXPECT_TRUE(RepairStore(dir() / "state").all().empty()) << "the repair's record is gone once it is verified";
}

// A run that fails with the camera still attached: the list's button becomes "Try again", which
// judges only the failed camera afresh (its record makes it a repair) and writes nothing.
TEST_F(WindowTest, TryAgainInTheListJudgesTheFailedCameraAfreshAndWritesNothing) {
  auto a = plugCamera(0x100, "CAM-A", "1-1", "program-us=4000000");  // every page program times out
  auto b = plugCamera(0x100, "CAM-B", "1-2");
  ASSERT_TRUE(eventually([&] {
    return rowLines() == std::vector<std::string>{kOfferedA, kOfferedB};
  })) << testing::PrintToString(rowLines());
  EXPECT_EQ(pressAndConfirm(), QStringLiteral("Update the firmware of 2 cameras now?"));
  ASSERT_TRUE(eventually([&] {
    const std::vector<std::string> lines = rowLines();
    return lines.size() == 2 && lines[0].find("The update failed") != std::string::npos && lines[1] == kVerifiedB;
  })) << testing::PrintToString(rowLines());
  EXPECT_FALSE(delegate->updateButton()->isHidden());
  EXPECT_EQ(delegate->updateButton()->text(), QStringLiteral("Try again"));
  const std::uint64_t programsBefore = a->flash()->counters().programs;

  QTest::mouseClick(delegate->updateButton(), Qt::LeftButton);
  EXPECT_TRUE(openBoxes().empty()) << "judging again asks nothing";
  const std::string repair =
      "Example Camera, serial CAM-A | Catalogue 000110 | Its last update did not finish: writing it again is offered";
  ASSERT_TRUE(eventually([&] {
    return rowLines() == std::vector<std::string>{repair, kVerifiedB};
  })) << testing::PrintToString(rowLines());
  EXPECT_EQ(delegate->updateButton()->text(), QStringLiteral("Update Firmware"));
  EXPECT_EQ(a->flash()->counters().programs, programsBefore) << "judging again wrote nothing";
}

// Cameras plugged in later join the list; one without a serial is named by its port; an idle
// camera unplugged leaves it; and with one camera left the window is the single view again,
// that camera judged afresh.
TEST_F(WindowTest, CamerasJoinAndLeaveTheListAndTheLastOneGetsTheSingleViewBack) {
  auto a = plugCamera(0x100, "CAM-A", "1-1");
  auto b = plugCamera(0x110, "CAM-B", "1-2");
  const char* const upToDateB = "Example Camera, serial CAM-B | Firmware 000110, catalogue 000110 | Up to date";
  ASSERT_TRUE(eventually([&] {
    return rowLines() == std::vector<std::string>{kOfferedA, upToDateB};
  })) << testing::PrintToString(rowLines());
  EXPECT_EQ(delegate->statusLabel()->text(),
            QStringLiteral("One camera can be updated. Press the button to update it."));
  const int twoRows = delegate->windowWidget()->height();

  auto c = plugCamera(0x100, "", "1-3");
  const char* const offeredC = "Example Camera, port 1-3 | Firmware 000100, catalogue 000110 | Update offered";
  ASSERT_TRUE(eventually([&] {
    return rowLines() == std::vector<std::string>{kOfferedA, upToDateB, offeredC};
  })) << testing::PrintToString(rowLines());
  EXPECT_GT(delegate->windowWidget()->height(), twoRows) << "the window grows with its rows";
  EXPECT_EQ(topLeft(), shownTopLeft);

  host->unplug(b);
  drainMainQueue();
  EXPECT_TRUE(eventually([&] {
    return rowLines() == std::vector<std::string>{kOfferedA, offeredC};
  })) << testing::PrintToString(rowLines());
  host->unplug(c);
  ASSERT_TRUE(eventually([&] { return !delegate->cameraList()->active(); }));
  drainMainQueue();
  EXPECT_FALSE(delegate->cameraList()->view()->isVisible());
  EXPECT_FALSE(delegate->progressView()->isHidden());
  EXPECT_EQ(delegate->statusLabel()->text(),
            QStringLiteral(
                "Example Camera is ready to be updated.\nNew firmware 000110 is available (the camera has 000100)."));
  EXPECT_EQ(delegate->windowWidget()->size(), QSize(440, 160));
  EXPECT_EQ(delegate->statusLabel()->geometry(), QRect(20, 160 - 10 - 110, 400, 110)) << "the single view's layout";
  EXPECT_EQ(topLeft(), shownTopLeft);

  // The single view writes it as before.
  QTest::mouseClick(delegate->updateButton(), Qt::LeftButton);
  ASSERT_EQ(openBoxes().size(), 1);
  EXPECT_EQ(openBoxes().front()->text(), QStringLiteral("Update the camera's firmware now?"));
  openBoxes().front()->reject();
}

}  // namespace
}  // namespace camfw
